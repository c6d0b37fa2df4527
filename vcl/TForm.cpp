#include "vcl/TForm.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QWindow>

#include <algorithm>

namespace {

// A plain top-level widget would be announced as a mere pane; a form is a window.
QAccessibleInterface *formAccessible(const QString & /*className*/, QObject *object)
{
    auto *form = qobject_cast<TForm *>(object);
    if (form == nullptr || !form->isWindow())
        return nullptr;
    return new QAccessibleWidget(form, QAccessible::Window);
}

// The installed face among the substitutes for a designed one the system lacks,
// spelt as the system spells it; empty when none is installed. Looked up in the
// list of families: QFontDatabase::hasFamily() would have fontconfig resolve
// the name, part of the very cost this avoids.
QString installedSubstitute(const QString &designed)
{
    const QStringList installed = QFontDatabase::families();
    const auto isInstalled = [&installed](const QString &family) {
        return std::find_if(installed.begin(), installed.end(), [&family](const QString &name) {
            return name.compare(family, Qt::CaseInsensitive) == 0;
        });
    };
    if (isInstalled(designed) != installed.end())
        return {};
    for (const QString &substitute : QFont::substitutes(designed)) {
        const auto match = isInstalled(substitute);
        if (match != installed.end())
            return *match;
    }
    return {};
}

} // namespace

TForm::TForm(QWidget *owner)
    : QWidget(owner)
{
    static const bool accessibleAsWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsWindow);
}

void TForm::setLeft(int left)
{
    designedPos_.setX(left);
    move(designedPos_);
}

void TForm::setTop(int top)
{
    designedPos_.setY(top);
    move(designedPos_);
}

void TForm::BindEvents(const EventTable &handlers)
{
    for (auto *button : findChildren<TButton *>()) {
        const QString name = button->property("OnClick").toString();
        if (name.isEmpty())
            continue;
        const auto handler = handlers.find(name);
        if (handler == handlers.end())
            qFatal("%s: no handler named %s for %s", metaObject()->className(), qPrintable(name),
                   qPrintable(button->objectName()));
        button->OnClick = handler->second;
    }
}

bool TForm::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !designedSize_.isValid())
        designedSize_ = size();
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
        nameInstalledFace();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitFrameToDesign();
        break;
    default:
        break;
    }
    return handled;
}

// The description gives the outer size. Without a window manager there is no
// frame and the client area takes all of it; once a manager adds a frame, the
// client area gives up the frame's share, once, so the outer size is as designed.
void TForm::fitFrameToDesign()
{
    if (frameFitted_ || !designedSize_.isValid() || windowHandle() == nullptr)
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    frameFitted_ = true;
    resize(designedSize_.shrunkBy(frame));
    move(designedPos_);
}

// Asked for a face it does not have, Qt has fontconfig sort every font on the
// system for fallbacks before it tries the substitutes, which cost a tenth of
// the window's start. The form's font arrives before its controls
// measure any text, so it names the substitute itself and the controls inherit it.
void TForm::nameInstalledFace()
{
    const QString substitute = installedSubstitute(font().family());
    if (substitute.isEmpty())
        return;
    QFont installed = font();
    installed.setFamilies({substitute});
    setFont(installed);
}

// Two ways the window can be left without the keyboard. Without a window
// manager nobody hands it back: we ask. With one, the hand-over may arrive
// while a dialog's completer list is still open (a screen reader that holds
// keys back lets a dialog close before its list shows); Qt then takes it for a
// stale focus change meant for the list and ignores it, and once the list has
// gone the window is the system's focus window, yet no widget of it gets a key.
// Nothing tells Qt again, so the window is made active here.
void TForm::TakeKeyboardBack(QWidget *focus)
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
    if (QGuiApplication::focusWindow() == windowHandle())
        QApplication::setActiveWindow(this);
    else
        activateWindow();
    if (focus != nullptr && isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);
}
