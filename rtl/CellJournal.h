#pragma once

#include "rtl/CellStore.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

// What a store's cells held before a step wrote over them: each cell kept
// once, when the step first writes it, in a store of its own (a small number
// in one byte). Exchanging the journal with the store undoes the step; the
// journal then holds what the step wrote, and exchanging again redoes it.
class CellJournal
{
public:
    // Before `area` of `store` is written: keeps each of its cells not kept yet.
    void keep(const CellStore &store, QRect area);
    void keep(const CellStore &store, int column, int row)
    {
        if (!isKept(column, row))
            keep(store, QRect(column, row, 1, 1));
    }
    // The step is over: the journal gives back the room it took to grow in,
    // and lays its texts end to end.
    void close();

    // Whether some kept cell holds another text in the store now; asked
    // before the journal is closed.
    [[nodiscard]] bool changes(const CellStore &store) const;
    // Over `rows` cells of a column from `top`: sets marks[i] to 1 where the
    // cell is kept and the store's no longer reads as the number kept ("05"
    // for "5" still does); asked before the journal is closed.
    void markChanged(const CellStore &store, int column, int top, int rows, std::uint8_t *marks) const;
    // Swaps each kept cell with the store's.
    void exchange(CellStore &store);

    // The smallest rectangle around the kept cells; empty when none is.
    [[nodiscard]] QRect area() const { return box_; }
    [[nodiscard]] std::size_t bytes() const;

private:
    [[nodiscard]] bool isKept(int column, int row) const
    {
        const bool inBox = column >= box_.left() && column <= box_.right() && row >= box_.top() && row <= box_.bottom();
        return inBox && (which_.empty() || which_[whichIndex(column, row)] != 0);
    }
    [[nodiscard]] std::size_t whichIndex(int column, int row) const
    {
        return static_cast<std::size_t>(column - room_.left()) * static_cast<std::size_t>(room_.height())
               + static_cast<std::size_t>(row - room_.top());
    }
    // The bytes of `which_` for a run of the box's rows, or none when every cell of the box is kept.
    [[nodiscard]] const std::uint8_t *whichOfBox(int column) const
    {
        return which_.empty() ? nullptr : which_.data() + whichIndex(column, box_.top());
    }
    // Room for `area` beside what is kept, grown ahead along a column or a row
    // so that writing cell by cell does not move the journal each time; to the
    // right at once as far as the store reaches, as a fill writes column by column.
    void makeRoom(QRect area, const CellStore &store);
    void relocate(QRect to);
    // Keeps an area none of whose cells is kept yet.
    void keepWhole(const CellStore &store, QRect area);
    // From now on, which cells are kept is told cell by cell.
    void markKept();
    // A step that wrote only over empty cells, as a paste into new rows, keeps
    // no byte for them: an empty store stands for them all.
    void dropIfAllEmpty();

    // The cells kept, with (0, 0) at the room's top-left.
    CellStore saved_;
    QRect room_;
    QRect box_;
    // A byte a cell of the room, not 0 where the cell is kept; none while
    // every cell of the box is, as after a step that wrote one rectangle.
    std::vector<std::uint8_t> which_;
};
