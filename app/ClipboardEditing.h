#pragma once

#include "app/ClipboardTable.h"
#include "app/MatrixWindow.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QMimeData;
class TStringGrid;
class WindowHistory;
struct CellBlock;

// Cells through the clipboard, and text dropped on a cell: cut, copy, paste
// and delete act on a grid's selection. Each change is one step of the
// window's history, and is said with where it went, since nothing else
// tells a screen reader's user.
class ClipboardEditing
{
public:
    ClipboardEditing(const MatrixWindow &window, WindowHistory *history);

    static void copy(const TStringGrid *grid);
    void cut(TStringGrid *grid);
    // Ctrl+V reads the form that holds the cells as the other program does;
    // Ctrl+Shift+V its plain text alone.
    void paste(TStringGrid *grid, ClipboardTable::Reading reading = ClipboardTable::Reading::Faithful);
    // `name` is the step's, `done` what is said of it: "удаление", "удалено".
    void erase(TStringGrid *grid, const QString &name, const QString &done);
    // Text dropped on a cell goes in as a paste would at that cell.
    void drop(TStringGrid *grid, QPoint cell, const ClipboardTable::Pastable &offered);

private:
    void pasteInto(TStringGrid *grid, QRect selection, const ClipboardTable::Pastable &offered);
    // `leftOut` says what of the copy did not land, if anything.
    void pasteInto(TStringGrid *grid, QRect selection, const CellBlock &block, const QString &leftOut = {});

    MatrixWindow window_;
    WindowHistory *history_;
};

// A cell keeps only what a saved file gives back, however the text came:
// throws Exception for a NUL or half of a character.
void checkStorable(const QString &text);
