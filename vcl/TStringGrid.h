#pragma once

#include "vcl/StringGridModel.h"

class SpokenNotice;
class StringGridDelegate;

#include <QAccessible>
#include <QTableView>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

// A grid of text cells with no header row or column: every cell is a data cell.
// Its size (ColCount x RowCount, at least 1 x 1) only chooses which cells are
// shown; the texts live in a cell store, so shrinking hides cells and growing
// back shows their old texts again.
// As in a spreadsheet, Enter moves down, Shift+Enter up; typing into a cell and
// F2 open it as StringGridDelegate describes.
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
    // The same as StrToInt(Cells(column, row)) and setCells(column, row,
    // IntToStr(value)), without making and parsing texts: what a calculation
    // over a million cells needs.
    // Inline: a manual sum reads two million of them.
    [[nodiscard]] std::int32_t CellAsInteger(int column, int row) const { return model_->toInt(column, row); }
    void setCellAsInteger(int column, int row, std::int32_t value) { model_->setNumber(column, row, value); }
    // The same for values.size() cells of a column from `top`, at once.
    void setColumnAsIntegers(int column, int top, std::span<const std::int32_t> values)
    {
        model_->setNumbers(column, top, values);
    }

    // All the cells, hidden ones included, for reading a block out of them at once.
    [[nodiscard]] const CellStore &cellStore() const { return model_->cells(); }
    // The block written with its top-left cell at `at`; one repaint for the whole block.
    void setBlock(QPoint at, const CellBlock &block) { model_->setBlock(at, block); }

    // A history's hold on the grid: with it, each write to the cells or the
    // size, by any of the functions above, keeps what it overwrites in the
    // step open, and one outside a step throws std::logic_error.
    void setWritesRecorded(bool recorded) { model_->setRecorded(recorded); }
    void BeginStep() { model_->beginStep(); }
    [[nodiscard]] GridChange EndStep() { return model_->endStep(); }
    // Undoes a step's change, or redoes it once undone.
    void Exchange(GridChange &change) { model_->exchange(change); }
    // Told of each area a step is about to write, before it is written.
    void setOnWrite(StringGridModel::WriteWatcher watcher) { model_->setWriteWatcher(std::move(watcher)); }

    // Between these, cells written are shown together, with one repaint,
    // rather than one by one. Calls may nest; GridUpdate pairs them.
    void BeginUpdate();
    void EndUpdate();

    // Cells drawn dimmed, for values that no longer hold, as StringGridModel
    // describes; the test is the grid's to ask whenever it draws.
    void setDimming(StringGridModel::DimTest test, const QString &mark, const QString &description)
    {
        model_->setDimming(std::move(test), mark, description);
    }
    // The test's answer may have changed over `area`: one repaint for all of it.
    void redrawDimming(QRect area) { model_->redrawDimming(area); }

    [[nodiscard]] bool goEditing() const;
    void setGoEditing(bool editing);

    // The selected block as (column, row, columns, rows), or the current cell
    // when nothing is selected; null when there is neither.
    [[nodiscard]] QRect Selection() const;

    // What the user typed into a cell goes to this handler, which writes it
    // (or not); without one it is written at once.
    using EditTextHandler = StringGridModel::EditHandler;
    void setOnSetEditText(EditTextHandler handler);

    // A line a screen reader speaks of this grid now, with nothing shown.
    void say(const QString &text);
    // Said once the grid has the keyboard back (at once if it never lost
    // it), after its current cell is announced.
    void sayOnReturn(const QString &text);

    // A cell as a screen reader user is told of it: the grid's name, row and
    // column ("Сумма, строка 2, столбец 3"), then, with its text, what it holds.
    [[nodiscard]] QString CellPlace(int column, int row) const;
    [[nodiscard]] QString CellDescription(int column, int row) const;

    // Keeps what is being typed into a cell, if anything, and closes its editor.
    void commitEdit();
    // Makes the cell current, scrolls it into view and gives the grid the keyboard.
    void FocusCell(int column, int row);
    // The same for the block's first cell, with the block selected.
    void SelectBlock(QRect block);
    // Scrolling either grid shows the same first column and row in the other.
    static void ScrollTogether(TStringGrid *one, TStringGrid *other);

signals:
    // A character was typed while the grid takes no typing.
    void typingRefused();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    void moveVertically(int rows);
    void tellOfCurrentCell();
    void tellSelection(const QItemSelection &ranges, QAccessible::Event change);
    void tellOfCell(const QModelIndex &index, QAccessible::Event change);

    StringGridModel *model_;
    StringGridDelegate *delegate_;
    SpokenNotice *notice_ = nullptr;
    QString returnNote_;
};

// Holds back the grids' repaints while a block of cells is written, and shows
// what was written when it goes, also when an error cuts the block short.
class GridUpdate
{
public:
    explicit GridUpdate(std::initializer_list<TStringGrid *> grids);
    ~GridUpdate();
    GridUpdate(const GridUpdate &) = delete;
    GridUpdate &operator=(const GridUpdate &) = delete;

private:
    std::vector<TStringGrid *> grids_;
};
