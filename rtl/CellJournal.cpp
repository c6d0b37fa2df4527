/*
 * Saves the cells of a rectangle before they are written, so that swapping them back undoes the
 * writing. keep() makes room first, then copies in the cells not saved before; close() trims the
 * room to box_, and exchange() trades the saved cells for the store's. saved_ and which_ are both
 * addressed from the corner of room_, so a change of room_ has to move them together, while box_
 * stays in the store's coordinates. Once close() has packed the saved texts, changes() and
 * markChanged() can no longer be asked.
 */
#include "rtl/CellJournal.h"

#include <algorithm>
#include <utility>

namespace {

// Whether two rectangles that do not overlap make up one between them.
[[nodiscard]] bool makeOneRectangle(QRect one, QRect other)
{
    // QRect's right() and bottom() are the last column and row inside, so neighbours differ by 1:
    // columns 0..2 and 3..5 over the same rows make columns 0..5.
    const bool sideBySide = one.top() == other.top() && one.bottom() == other.bottom()
                            && (one.right() + 1 == other.left() || other.right() + 1 == one.left());
    const bool aboveAndBelow = one.left() == other.left() && one.right() == other.right()
                               && (one.bottom() + 1 == other.top() || other.bottom() + 1 == one.top());
    return sideBySide || aboveAndBelow;
}

} // namespace

void CellJournal::keep(const CellStore &store, QRect area)
{
    if (area.isEmpty() || (which_.empty() && box_.contains(area)))
        return;
    // Comes before any offset is worked out, as it may change room_.
    makeRoom(area, store);
    if (box_.isEmpty() || (which_.empty() && !box_.intersects(area) && makeOneRectangle(box_, area))) {
        keepWhole(store, area);
        box_ |= area;
        return;
    }
    // Marks the box as it was: with the new area already joined to it, cells not yet copied would
    // count as kept.
    if (which_.empty())
        markKept();
    box_ |= area;
    for (int column = area.left(); column <= area.right(); ++column) {
        std::uint8_t *which = which_.data() + whichIndex(column, area.top());
        // Copies each stretch of unmarked cells in one go: with bytes 1 0 0 1, rows 1 and 2 are
        // copied. Marked cells are passed over, since the store may by now hold what the step
        // wrote there.
        for (int row = 0; row < area.height();) {
            if (which[row] != 0) {
                ++row;
                continue;
            }
            const int from = row;
            while (row < area.height() && which[row] == 0)
                which[row++] = 1;
            saved_.copyRun(column - room_.left(), area.top() + from - room_.top(), store, column, area.top() + from,
                           row - from);
        }
    }
}

void CellJournal::keepWhole(const CellStore &store, QRect area)
{
    for (int column = area.left(); column <= area.right(); ++column)
        saved_.copyRun(column - room_.left(), area.top() - room_.top(), store, column, area.top(), area.height());
}

void CellJournal::markKept()
{
    which_.assign(static_cast<std::size_t>(room_.width()) * static_cast<std::size_t>(room_.height()), 0);
    for (int column = box_.left(); column <= box_.right(); ++column)
        std::fill_n(which_.begin() + static_cast<std::ptrdiff_t>(whichIndex(column, box_.top())), box_.height(), 1);
}

void CellJournal::makeRoom(QRect area, const CellStore &store)
{
    if (room_.contains(area))
        return;
    if (room_.isEmpty()) {
        room_ = area;
        saved_.reserve(area.width(), area.height());
        return;
    }
    // Further columns alone, which go after the others.
    if (area.left() >= room_.left() && area.top() >= room_.top() && area.bottom() <= room_.bottom()) {
        // saved_ and which_ run column by column, so with the height unchanged nothing kept has to
        // move.
        room_.setRight(std::max(area.right(), store.coveredSize().width() - 1));
        saved_.reserve(room_.width(), room_.height());
        if (!which_.empty())
            which_.resize(static_cast<std::size_t>(room_.width()) * static_cast<std::size_t>(room_.height()));
        return;
    }
    QRect grown = room_ | area;
    // Doubling downwards keeps moves rare: a room of 4 rows that needs a fifth gets 8.
    if (area.bottom() > room_.bottom())
        grown.setHeight(std::max(grown.height(), 2 * room_.height()));
    relocate(grown);
}

// Moves the kept cells into a store that covers `to`, which holds them all.
void CellJournal::relocate(QRect to)
{
    CellStore moved;
    moved.reserve(to.width(), to.height());
    std::vector<std::uint8_t> which;
    if (!which_.empty())
        which.resize(static_cast<std::size_t>(to.width()) * static_cast<std::size_t>(to.height()));
    for (int column = box_.left(); column <= box_.right(); ++column) {
        moved.copyRun(column - to.left(), box_.top() - to.top(), saved_, column - room_.left(),
                      box_.top() - room_.top(), box_.height());
        // whichOfBox() still counts with the old room_, which is why room_ is set last.
        if (!which_.empty())
            std::copy_n(whichOfBox(column), box_.height(),
                        which.begin() + static_cast<std::ptrdiff_t>(column - to.left()) * to.height() + box_.top()
                            - to.top());
    }
    saved_ = std::move(moved);
    which_ = std::move(which);
    room_ = to;
}

void CellJournal::close()
{
    if (box_.isEmpty()) {
        *this = CellJournal();
        return;
    }
    if (room_ != box_)
        relocate(box_);
    // Asked after the room is cut to the box; before that, the 0 bytes of room outside the box
    // would spoil the answer.
    if (std::all_of(which_.begin(), which_.end(), [](std::uint8_t kept) { return kept != 0; }))
        std::vector<std::uint8_t>().swap(which_);
    which_.shrink_to_fit();
    saved_.squeeze();
    dropIfAllEmpty();
    saved_.pack();
}

std::size_t CellJournal::bytes() const
{
    return saved_.bytes() + which_.capacity();
}

void CellJournal::dropIfAllEmpty()
{
    if (saved_.coveredSize().width() > 0 && saved_.isEmpty(QRect(QPoint(), saved_.coveredSize())))
        saved_ = CellStore();
}

bool CellJournal::changes(const CellStore &store) const
{
    for (int column = box_.left(); column <= box_.right(); ++column)
        if (!saved_.sameRun(column - room_.left(), box_.top() - room_.top(), store, column, box_.top(), box_.height(),
                            whichOfBox(column)))
            return true;
    return false;
}

void CellJournal::markChanged(const CellStore &store, int column, int top, int rows, std::uint8_t *marks) const
{
    if (column < box_.left() || column > box_.right())
        return;
    // With top 5, 10 rows and a box over rows 8..20, rows 8..14 are compared and land in
    // marks[3]..marks[9]; other marks stay as they were.
    const int from = std::max(top, box_.top());
    const int to = std::min(top + rows - 1, box_.bottom());
    for (int row = from; row <= to; ++row)
        if (isKept(column, row) && !store.sameValue(column, row, saved_, column - room_.left(), row - room_.top()))
            marks[row - top] = 1;
}

void CellJournal::exchange(CellStore &store)
{
    if (box_.isEmpty())
        return;
    saved_.unpack();
    // dropIfAllEmpty() may have left saved_ covering nothing, so it gets its room back before the
    // swap.
    saved_.reserve(room_.width(), room_.height());
    store.reserve(box_.right() + 1, box_.bottom() + 1);
    for (int column = box_.left(); column <= box_.right(); ++column)
        saved_.swapRun(column - room_.left(), box_.top() - room_.top(), store, column, box_.top(), box_.height(),
                       whichOfBox(column));
    dropIfAllEmpty();
    saved_.pack();
}
