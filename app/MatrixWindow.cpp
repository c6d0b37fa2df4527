#include "app/MatrixWindow.h"

#include "vcl/TStringGrid.h"

#include <QMetaObject>

// Through the sum grid, which is always shown. A grid that gets the keyboard
// announces its cell a turn of the event loop later; this comes after that.
void MatrixWindow::say(const QString &text) const
{
    TStringGrid *voice = grids.back();
    QMetaObject::invokeMethod(
        voice,
        [voice, text] {
            QMetaObject::invokeMethod(voice, [voice, text] { voice->say(text); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
