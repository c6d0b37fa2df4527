/*
 * Building the command only captures state: the new texts, those they replace, and the size before
 * and after. The grid first changes in redo(), which a QUndoStack calls on push. redo() grows,
 * then writes; undo() writes, then shrinks.
 */
#include "app/CellsCommand.h"

#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <algorithm>

CellsCommand::CellsCommand(const QString &name, const MatrixWindow &window, TStringGrid *grid, QList<Cell> cells)
    : QUndoCommand(name)
    , window_(window)
    , grid_(grid)
    , after_(std::move(cells))
    , sizeBefore_(grid->ColCount(), grid->RowCount())
    , sizeAfter_(sizeBefore_)
    , columnsBefore_(window.columns->text())
    , rowsBefore_(window.rows->text())
{
    before_.reserve(after_.size());
    for (const Cell &cell : std::as_const(after_)) {
        before_.append({cell.column, cell.row, grid->Cells(cell.column, cell.row)});
        // Indices are zero-based: a cell at column 4, row 1 takes a 3×3 size to 5×3, and one
        // inside changes nothing.
        sizeAfter_ = sizeAfter_.expandedTo(QSize(cell.column + 1, cell.row + 1));
    }
}

void CellsCommand::redo()
{
    if (sizeAfter_ != sizeBefore_) {
        resize(sizeAfter_);
        window_.columns->setText(QString::number(sizeAfter_.width()));
        window_.rows->setText(QString::number(sizeAfter_.height()));
    }
    write(after_);
}

void CellsCommand::undo()
{
    // Done before shrinking, since before_ also lists the cells that the shrink removes.
    write(before_);
    const bool grew = sizeAfter_ != sizeBefore_;
    if (grew && QSize(grid_->ColCount(), grid_->RowCount()) == sizeAfter_) {
        resize(sizeBefore_);
        // The field's own earlier text returns, not a number made from sizeBefore_.
        window_.columns->setText(columnsBefore_);
        window_.rows->setText(rowsBefore_);
    }
}

void CellsCommand::resize(QSize size) const
{
    for (TStringGrid *grid : window_.grids) {
        grid->setColCount(size.width());
        grid->setRowCount(size.height());
    }
}

void CellsCommand::write(const QList<Cell> &cells) const
{
    const GridUpdate update({grid_});
    for (const Cell &cell : cells)
        grid_->setCells(cell.column, cell.row, cell.text);
}
