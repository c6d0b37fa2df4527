// The run operations: cells copied, compared and swapped a run down a column
// at a time, as a step's journal works on the grids.
#include "rtl/CellStore.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// Cells past what the source covers are cleared: with rows 10 and 4 covered, the first 4 are
// copied and the next 6 set to Empty. Texts, wide numbers and the column's shared text lie outside
// codes_, so each is brought over in a step of its own.
void CellStore::copyRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows)
{
    refuseNegative(column, top);
    if (&other == this) {
        // The run may overlap itself: it is read whole before it is written.
        CellStore run;
        // This call meets another store, so the recursion is one level deep. The copy back takes
        // the full rows again, which clears what the source did not cover.
        run.copyRun(0, 0, other, otherColumn, otherTop, rows);
        copyRun(column, top, run, 0, 0, rows);
        return;
    }
    const int given = other.coveredRows(otherColumn, otherTop, rows);
    // Clearing needs no room beyond what is covered, which alone can hold anything.
    if (given == 0)
        rows = coveredRows(column, top, rows);
    if (rows <= 0)
        return;
    reserve(column + 1, top + rows);
    // Taken after reserve(), which may move the codes. It is used down to the last loop, so
    // dropText(), share(), wideColumn() and putText() must leave codes_ where it is.
    Code *into = codes_.data() + indexOf(column, top);
    if (!texts_.empty())
        for (int row = 0; row < rows; ++row)
            if (into[row] == Text)
                dropText(column, top + row);
    std::fill(into + given, into + rows, Empty);
    if (given == 0)
        return;
    const Code *from = other.codes_.data() + other.indexOf(otherColumn, otherTop);
    if (std::find(from, from + given, Shared) != from + given)
        share(column, other.shared_[static_cast<std::size_t>(otherColumn)], top, top + rows - 1);
    std::copy_n(from, given, into);
    // A wide column is made only for a run that holds a wide number.
    if (const auto &wide = other.wide_[static_cast<std::size_t>(otherColumn)];
        !wide.empty() && std::find(from, from + given, Wide) != from + given)
        std::copy_n(wide.begin() + otherTop, given, wideColumn(column).begin() + top);
    if (other.texts_.empty())
        return;
    for (int row = 0; row < given; ++row)
        if (into[row] == Text)
            putText(column, top + row, other.textAt(otherColumn, otherTop + row));
}

// The mask `only` counts from the run's start, so only[0] is for row top; null looks at every
// cell. With rows 10, mine 6 and theirs 4, four rows are compared and my next two must be empty
// where looked at.
bool CellStore::sameRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows,
                        const std::uint8_t *only) const
{
    const int mine = coveredRows(column, top, rows);
    const int theirs = other.coveredRows(otherColumn, otherTop, rows);
    const Code *codes = mine > 0 ? codes_.data() + indexOf(column, top) : nullptr;
    const Code *theirCodes = theirs > 0 ? other.codes_.data() + other.indexOf(otherColumn, otherTop) : nullptr;
    const int both = std::min(mine, theirs);
    // Past what one side covers, the other's cells must be empty.
    if (!emptyWhereLooked(codes, both, mine, only) || !emptyWhereLooked(theirCodes, both, theirs, only))
        return false;
    // With both at 0 this is true, so shared_ below is indexed only when both sides cover some of
    // the run.
    if (sameByCodesAlone(codes, theirCodes, both, only))
        return true;
    // Shared cells on both sides hold their columns' texts, compared once.
    const bool sharedSame = sameText(shared_[static_cast<std::size_t>(column)],
                                     other.shared_[static_cast<std::size_t>(otherColumn)]);
    for (int row = 0; row < both; ++row)
        if ((only == nullptr || only[row] != 0)
            && !sameCellAt(column, top + row, other, otherColumn, otherTop + row, sharedSame))
            return false;
    return true;
}

bool CellStore::emptyWhereLooked(const Code *codes, int from, int to, const std::uint8_t *only)
{
    unsigned held = 0;
    for (int row = from; row < to; ++row)
        held |= (only == nullptr ? 1U : static_cast<unsigned>(only[row] != 0)) & static_cast<unsigned>(codes[row] != Empty);
    return held == 0;
}

// False only means that the codes cannot settle it: equal texts may be Text on one side and Shared
// on the other. A code whose value lies in texts_, wide_ or shared_ must rank from Text to Shared
// for a true to hold.
bool CellStore::sameByCodesAlone(const Code *codes, const Code *theirCodes, int rows, const std::uint8_t *only)
{
    // Branch-free, which the compiler runs many at a time.
    unsigned differs = 0;
    unsigned more = 0;
    for (int row = 0; row < rows; ++row) {
        const unsigned look = only == nullptr ? 1U : static_cast<unsigned>(only[row] != 0);
        differs |= look & static_cast<unsigned>(codes[row] != theirCodes[row]);
        more |= look & static_cast<unsigned>(codes[row] >= Text && codes[row] <= Shared);
    }
    return differs == 0 && more == 0;
}

// A Text and a Shared cell with equal texts are the same. Numbers must be kept in the same form on
// both sides: a Wide cell never equals one that is not Wide.
bool CellStore::sameCellAt(int column, int row, const CellStore &other, int otherColumn, int otherRow,
                           bool sharedSame) const
{
    const Code code = codes_[indexOf(column, row)];
    const Code theirs = other.codes_[other.indexOf(otherColumn, otherRow)];
    if (holdsText(code) != holdsText(theirs))
        return false;
    if (code == Shared && theirs == Shared)
        return sharedSame;
    if (holdsText(code))
        return sameText(textAt(column, row), other.textAt(otherColumn, otherRow));
    return code == theirs
           && (code != Wide
               || wide_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]
                      == other.wide_[static_cast<std::size_t>(otherColumn)][static_cast<std::size_t>(otherRow)]);
}

void CellStore::swapRun(int column, int top, CellStore &other, int otherColumn, int otherTop, int rows,
                        const std::uint8_t *only)
{
    Q_ASSERT_X(&other != this, "CellStore::swapRun", "a run is swapped with another store's");
    refuseNegative(column, top);
    refuseNegative(otherColumn, otherTop);
    if (rows <= 0)
        return;
    // Both stores get room for the whole run, as either may receive a value past its own end; the
    // pointers are taken after that.
    reserve(column + 1, top + rows);
    other.reserve(otherColumn + 1, otherTop + rows);
    Code *mine = codes_.data() + indexOf(column, top);
    Code *theirs = other.codes_.data() + other.indexOf(otherColumn, otherTop);
    const auto looked = [only](int row) { return only == nullptr || only[row] != 0; };
    // Shared cells go along with their codes, and their column's text with them.
    bool mineShared = false;
    bool theirsShared = false;
    for (int row = 0; row < rows; ++row) {
        if (!looked(row))
            continue;
        mineShared = mineShared || mine[row] == Shared;
        theirsShared = theirsShared || theirs[row] == Shared;
    }
    // A copy, as the shareInto() just below may replace this column's text before the other store
    // is given it.
    const QString myText = shared_[static_cast<std::size_t>(column)];
    if (theirsShared)
        shareInto(column, other.shared_[static_cast<std::size_t>(otherColumn)], top, rows, only);
    if (mineShared)
        other.shareInto(otherColumn, myText, otherTop, rows, only);
    // Wide values go along with their codes, both sides having room for them.
    std::int32_t *myWide = nullptr;
    std::int32_t *theirWide = nullptr;
    // Either both sides have a wide column or neither, so the loop tests one pointer. It swaps the
    // values whatever the codes, since a value counts only under a Wide code.
    if (!wide_[static_cast<std::size_t>(column)].empty() || !other.wide_[static_cast<std::size_t>(otherColumn)].empty()) {
        myWide = wideColumn(column).data() + top;
        theirWide = other.wideColumn(otherColumn).data() + otherTop;
    }
    const bool texts = !texts_.empty() || !other.texts_.empty();
    for (int row = 0; row < rows; ++row) {
        if (!looked(row))
            continue;
        if (texts && (mine[row] == Text || theirs[row] == Text)) {
            // Both cells are taken out before the second is put back. With "a" here and 5 there,
            // `was` keeps "a", 5 lands here and "a" goes there.
            LooseCell was = take(column, top + row);
            put(column, top + row, other.take(otherColumn, otherTop + row));
            other.put(otherColumn, otherTop + row, std::move(was));
            continue;
        }
        std::swap(mine[row], theirs[row]);
        if (myWide != nullptr)
            std::swap(myWide[row], theirWide[row]);
    }
}

void CellStore::shareInto(int column, const QString &text, int top, int rows, const std::uint8_t *only)
{
    // Cells the mask leaves out must keep their text. With only {1, 0}, both cells Shared as "x"
    // and a new text "y", the second gets "x" as its own before the column turns to "y".
    if (only != nullptr && !sameText(shared_[static_cast<std::size_t>(column)], text)) {
        const Code *codes = codes_.data() + indexOf(column, top);
        for (int row = 0; row < rows; ++row)
            if (only[row] == 0 && codes[row] == Shared)
                ownShared(column, top + row);
    }
    share(column, text, top, top + rows - 1);
}

// Removes the cell's own text from the store but writes no code itself, so a put() at the same
// place has to follow.
CellStore::LooseCell CellStore::take(int column, int row)
{
    LooseCell cell;
    cell.code = codes_[indexOf(column, row)];
    if (cell.code == Wide)
        cell.wide = wide_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
    if (cell.code == Text) {
        cell.text = textAt(column, row);
        dropText(column, row);
    }
    return cell;
}

// Drops no text already held at this place: take() must have removed it first.
void CellStore::put(int column, int row, LooseCell cell)
{
    codes_[indexOf(column, row)] = cell.code;
    if (cell.code == Wide)
        wideColumn(column)[static_cast<std::size_t>(row)] = cell.wide;
    if (cell.code == Text)
        putText(column, row, std::move(cell.text));
}
