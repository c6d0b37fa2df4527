#include "vcl/TApplication.h"

#include "rtl/Exceptions.h"
#include "vcl/DisplayCheck.h"
#include "vcl/TForm.h"
#include "vcl/TStringGrid.h"
#ifdef Q_OS_WIN
#include "vcl/WineDialogFocus.h"
#endif

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWidget>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Qt's own file dialog remembers its folders, history and view in the
// user's settings (~/.config/QtProject.conf) as it closes. This program keeps
// nothing between runs: Qt's settings go to a folder of the run's own, gone
// with it. Where no such folder can be made, Qt keeps them where it does. On
// Windows they are the registry's, which has no other place to point to (see
// Run()).
std::unique_ptr<QTemporaryDir> settingsForThisRun()
{
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return nullptr;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder->path());
    return folder;
}

// The window is designed in this face, which Linux does not have. Liberation
// Sans has the same metrics as the face Windows itself substitutes for it, so
// the designed captions fit; DejaVu Sans (fontconfig's choice) is wider.
void substituteDesignFonts()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
}

// Qt's own dialogs, menus and standard texts in the window's language, whatever
// the system's; the error box keeps its "OK" (see ShowException).
void translateQtIntoRussian(QApplication *application)
{
    auto *translator = new QTranslator(application);
    if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace

TApplication::TApplication(int argc, char **argv)
    : argc_(argc)
    , argv_(argv)
    , fallbackArgv_{nullptr, nullptr}
{
#if defined(__GLIBC__)
    // A paste or a file of a million cells makes and drops buffers of tens
    // of megabytes. Handed back to the system each time, every one is new
    // memory the next time, and on a virtual machine the first touch of each
    // page costs more than reading the numbers: keep up to 64 MiB of what was
    // freed for reuse, however large the buffer was.
    constexpr int mebibyte = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 32 * mebibyte);
    mallopt(M_TRIM_THRESHOLD, 64 * mebibyte);
#endif
}

#ifdef Q_OS_WIN
namespace {

// Qt's key in the registry, where its dialogs keep what they remember.
const QString QtRegistry = QStringLiteral("QtProject");

QSettings userSoftware()
{
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
}

} // namespace
#endif

TApplication::~TApplication() = default;

bool TApplication::Initialize()
{
    // Started with no program name at all: Qt needs one.
    static std::array<char, 11> fallbackName{"matrix-sum"};
    if (argc_ < 1 || argv_ == nullptr || argv_[0] == nullptr) {
        fallbackArgv_[0] = fallbackName.data();
        argc_ = 1;
        argv_ = fallbackArgv_.data();
    }
    if (!displayAvailable(argc_, argv_))
        return false;
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    settings_ = settingsForThisRun();
#ifdef Q_OS_WIN
    hadQtRegistry_ = userSoftware().childGroups().contains(QtRegistry);
    if (WineDialogFocus::underWine()) {
        wineDialogFocus_ = std::make_unique<WineDialogFocus>();
        qt_->installNativeEventFilter(wineDialogFocus_.get());
    }
#endif
    substituteDesignFonts();
    translateQtIntoRussian(qt_.get());
    return true;
}

int TApplication::Run()
{
    if (!forms_.empty())
        forms_.front()->show();
    const int status = QApplication::exec();
#ifdef Q_OS_WIN
    // What Qt's dialogs wrote into the registry during the run goes with it,
    // unless the user had Qt's key before (other Qt programs share it).
    if (!hadQtRegistry_)
        userSoftware().remove(QtRegistry);
#endif
    return status;
}

QString TApplication::Title()
{
    return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

QString TApplication::TitleFromExecutable(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString stem = name.left(name.indexOf(u'.'));
    return stem.left(1) + stem.mid(1).toLower();
}

void TApplication::HandleException(const std::exception_ptr &error)
{
    QString message;
    QString place;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        message = e.Message();
        place = e.Place();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    ShowException(message, place);
}

void TApplication::CallHandler(const std::function<void()> &handler)
{
    std::exception_ptr error;
    try {
        handler();
    } catch (...) {
        error = std::current_exception();
    }
    // Shown outside the catch block: the box runs a nested event loop.
    if (error)
        HandleException(error);
}

void TApplication::ShowException(const QString &message, const QString &place)
{
    // Right after a dialog has closed, with no window manager to hand the
    // keyboard back, no window is active: the box then belongs to the form.
    QPointer<QWidget> owner = QApplication::activeWindow();
    if (owner.isNull()) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto form = std::find_if(windows.begin(), windows.end(), [](const QWidget *window) {
            return window->isVisible() && qobject_cast<const TForm *>(window) != nullptr;
        });
        if (form != windows.end())
            owner = *form;
    }
    QMessageBox box(QMessageBox::Critical, Title(), DisplayedMessage(message), QMessageBox::Ok, owner);
    // The message quotes what the user typed; never let that be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setAccessibleDescription(place);
    // The box's one button reads "OK" in any language Qt speaks.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // Where the keyboard goes back to: a grid says which of its cells it is,
    // as a screen reader on its own reads only the cell's row.
    const QPointer<TStringGrid> grid
        = owner.isNull() ? nullptr : qobject_cast<TStringGrid *>(owner->focusWidget());
    box.exec();
    if (!grid.isNull() && !place.isEmpty())
        grid->sayOnReturn(place);
    if (auto *form = qobject_cast<TForm *>(owner.data()))
        form->TakeKeyboardBack(grid);
    else if (!owner.isNull())
        owner->activateWindow();
}

QString TApplication::DisplayedMessage(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}
