#pragma once

#include <QTableView>

class StringGridModel;

// A grid of text cells with no header row or column: every cell is a data cell.
// Its size (ColCount x RowCount, at least 1 x 1) only chooses which cells are
// shown; the texts live in a cell store, so shrinking hides cells and growing
// back shows their old texts again.
// As in a spreadsheet, Ctrl+C copies the selected block as tab-separated lines;
// where editing is on, Ctrl+V pastes such a block at the current cell and
// Delete clears the selected cells.
class TStringGrid : public QTableView
{
    Q_OBJECT
    // Whether the user may type into the cells.
    Q_PROPERTY(bool goEditing READ goEditing WRITE setGoEditing)

public:
    explicit TStringGrid(QWidget *parent = nullptr);

    [[nodiscard]] int ColCount() const;
    void setColCount(int count);
    [[nodiscard]] int RowCount() const;
    void setRowCount(int count);

    // Cells are addressed (column, row) from 0. A cell never written reads as "".
    [[nodiscard]] QString Cells(int column, int row) const;
    void setCells(int column, int row, const QString &text);

    [[nodiscard]] bool goEditing() const;
    void setGoEditing(bool editing);

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] QModelIndexList selectedCells() const;
    void copySelection() const;
    void pasteAtCurrentCell();
    void clearSelectedCells();

    StringGridModel *model_;
};
