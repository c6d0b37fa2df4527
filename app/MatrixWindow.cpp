#include "app/MatrixWindow.h"

#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QApplication>
#include <QMetaObject>
#include <QSize>
#include <QTimer>

#include <memory>

namespace {

// How long a notice waits for the window to get the keyboard back from a
// dialog before it is said anyway.
constexpr int ActivationWait = 1500;

} // namespace

// Through the sum grid, which is always shown. A grid that gets the keyboard
// announces its cell a turn of the event loop later; this comes after that.
// Right after a dialog the window may not have the keyboard yet: the
// announcement that comes with it would cut the notice off, so it waits.
void MatrixWindow::say(const QString &text) const
{
    TStringGrid *voice = grids.back();
    const auto sayAfterFocus = [voice, text] {
        QMetaObject::invokeMethod(
            voice,
            [voice, text] {
                QMetaObject::invokeMethod(voice, [voice, text] { voice->say(text); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    if (voice->isActiveWindow()) {
        sayAfterFocus();
        return;
    }
    // Whichever comes first, the keyboard or the deadline, says it; the other is then ignored.
    auto *waiting = new QObject(voice);
    const auto said = std::make_shared<bool>(false);
    const auto once = [waiting, said, sayAfterFocus] {
        if (*said)
            return;
        *said = true;
        waiting->deleteLater();
        sayAfterFocus();
    };
    QObject::connect(qApp, &QApplication::focusChanged, waiting, [voice, once](QWidget * /*old*/, QWidget *now) {
        if (now != nullptr && now->window() == voice->window())
            once();
    });
    QTimer::singleShot(ActivationWait, waiting, once);
}

void MatrixWindow::setColCount(int count) const
{
    for (TStringGrid *grid : grids)
        grid->setColCount(count);
}

void MatrixWindow::setRowCount(int count) const
{
    for (TStringGrid *grid : grids)
        grid->setRowCount(count);
}

void MatrixWindow::showSize(QSize size) const
{
    setColCount(size.width());
    setRowCount(size.height());
    columns->setText(QString::number(size.width()));
    rows->setText(QString::number(size.height()));
}
