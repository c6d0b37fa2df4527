#pragma once

#include "app/Unit1.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include "bench/Measure.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

// The real window as a user works it, and what the user brings to it: text on
// the clipboard, blocks of numbers.
namespace bench {

// Whether a paste fetches its text from another program, as a user's does:
// on X, with xclip there to own the clipboard.
bool clipboardOfAnotherProgram();
// Puts the text on the clipboard: owned by xclip, which serves it until
// another program takes the clipboard, where there is one; else by this program.
void offer(const QByteArray &utf8);
// What a paste costs: with the text owned by another program, the program's
// CPU time, all its threads, apart from the time that program takes to hand
// the text over; else its time.
double pasteMillisecondsOf(const std::function<void()> &work);
// A square block of numbers as a spreadsheet puts it on the clipboard (tabs)
// or in a CSV file (commas), every line ended; the numbers as in a sum of
// typed matrices, up to six digits with either sign.
std::string blockText(int size, char separator, unsigned seed);

// Works the real window as a user does: counts, boxes, a click on "Расчет",
// and whatever the event loop has to do until the grids are painted.
class Window
{
public:
    Window()
    {
        form_.show();
        QApplication::setActiveWindow(&form_);
        if (!QTest::qWaitForWindowExposed(&form_))
            qFatal("the window did not appear");
    }

    void setCounts(int columns, int rows)
    {
        control<TEdit>("Edit1")->setText(QString::number(columns));
        control<TEdit>("Edit2")->setText(QString::number(rows));
    }

    void tick(bool randomFill, bool manualEntry)
    {
        control<TCheckBox>("CheckBox1")->setChecked(randomFill);
        control<TCheckBox>("CheckBox2")->setChecked(manualEntry);
    }

    void click()
    {
        QTest::mouseClick(control<TButton>("Button1"), Qt::LeftButton);
        QCoreApplication::processEvents();
        form_.repaint();
    }

    [[nodiscard]] TStringGrid *grid(int number)
    {
        return control<TStringGrid>(QByteArray("StringGrid" + QByteArray::number(number)).constData());
    }

    // As the grid's menu does it, on the first grid.
    void command(const QString &text)
    {
        const QList<QAction *> actions = grid(1)->actions() + form_.actions();
        const auto action = std::find_if(actions.begin(), actions.end(),
                                         [&text](const QAction *a) { return a->text() == text; });
        if (action == actions.end())
            qFatal("no command %s", qPrintable(text));
        (*action)->trigger();
        QCoreApplication::processEvents();
        form_.repaint();
    }

    // The file dialog the command opens is answered with `path`; the time is
    // from its button until the command is done and painted.
    double commandThroughDialog(const QString &text, const QString &path)
    {
        Clock::time_point answered{};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            poll.stop();
            dialog->selectFile(path);
            answered = Clock::now();
            // As its Open or Save button does.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(1);
        command(text);
        if (answered == Clock::time_point{})
            qFatal("no dialog for %s", qPrintable(text));
        return std::chrono::duration<double, std::milli>(Clock::now() - answered).count();
    }

    // As typing a text into the cell and pressing Enter does, until what
    // changed is painted.
    static void typeInto(TStringGrid *grid, int column, int row, const QString &text)
    {
        grid->model()->setData(grid->model()->index(row, column), text, Qt::EditRole);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] TForm1 &form() { return form_; }

    void selectFirstCell()
    {
        grid(1)->setFocus();
        grid(1)->setCurrentIndex(grid(1)->model()->index(0, 0));
    }

private:
    template <class Widget>
    Widget *control(const char *name)
    {
        auto *widget = form_.findChild<Widget *>(QLatin1String(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }

    TForm1 form_;
};

} // namespace bench
