/*
 * Keeps cell contents column by column, one byte a cell, which is either a small number itself or
 * tells where the content lies: wide_ for a larger number, texts_ for the cell's own text, shared_
 * for the text of its column. Readers go by that byte, so a write has to change it together with
 * what lies behind it, dropping an own text while the old byte still tells of it. Copying,
 * comparing and swapping between stores work on runs down a column. pack() moves texts_ into one
 * string, and unpack() must bring them back before they are read.
 */
#include "rtl/CellStore.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// A hash node with its key and string header, besides the characters.
constexpr std::size_t BytesPerText = 64;

// An estimate for bytes(): a text of 5 characters counts 64 + 10 = 74.
[[nodiscard]] std::size_t textBytes(const QString &text)
{
    return BytesPerText + static_cast<std::size_t>(text.size()) * sizeof(QChar);
}

// Overloaded by view type so that the write() template makes its string with the same call for
// both.
QString toQString(QStringView text)
{
    return text.toString();
}

QString toQString(QLatin1StringView text)
{
    return text;
}

// New memory costs a fault for each page as it is first written, which on a
// virtual machine costs more than writing the page: a million cells are a
// quarter of a million faults. Asked for in one call, the kernel makes the
// pages in one go. Where it cannot, the pages come as they are written.
void makePages(std::uint8_t *data, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    // 256 KiB; a smaller block is left to be faulted in as it is written.
    constexpr std::size_t worthIt = std::size_t{256} * 1024;
    if (bytes < worthIt)
        return;
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Whole pages only: the first from the next page start, by pointer arithmetic.
    const std::size_t intoPage = reinterpret_cast<std::uintptr_t>(data) % page;
    // With pages of 4096 bytes and data 100 bytes into one, 3996 bytes are skipped.
    const std::size_t skip = intoPage == 0 ? 0 : page - intoPage;
    // Also keeps the unsigned bytes - skip below from wrapping round.
    if (bytes <= skip + page)
        return;
    // The result is not looked at: where the call fails, the pages come at the first write as
    // usual.
    madvise(data + skip, (bytes - skip) / page * page, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Room for `size` codes, grown by half again at least, its new pages made at once.
void makeRoom(std::vector<std::uint8_t> &codes, std::size_t size)
{
    if (size <= codes.capacity())
        return;
    // A capacity of 1000 asked for 1001 becomes 1500, so adding columns one by one does not copy
    // the codes each time.
    const std::size_t room = std::max(size, codes.capacity() + codes.capacity() / 2);
    std::vector<std::uint8_t> grown;
    grown.reserve(room);
    // Done before the codes are copied in, so that the copy meets pages already there. The number
    // of codes does not change here; the caller resizes.
    makePages(grown.data(), room);
    grown.assign(codes.begin(), codes.end());
    codes.swap(grown);
}

void refuseNegative(int column, int row)
{
    // A negative coordinate would turn into a huge offset once cast to std::size_t, so writers
    // check before they change anything.
    if (column < 0 || row < 0)
        throw std::out_of_range("cell coordinates must not be negative");
}

// The same characters; the same shared text is told at once, whatever its length.
[[nodiscard]] bool sameText(const QString &one, const QString &other)
{
    // An equal start alone does not prove an equal text, so the length is checked with it.
    return (one.constData() == other.constData() && one.size() == other.size()) || one == other;
}

} // namespace

// Never shrinks: a smaller count is raised to what is covered already. Pointers and offsets into
// codes_ taken before a call may be void after it, as the vector can be replaced and the distance
// between columns can change.
void CellStore::reserve(int columns, int rows)
{
    columns = std::max(columns, columns_);
    rows = std::max(rows, rows_);
    if (columns == columns_ && rows == rows_)
        return;
    const auto size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (rows == rows_) {
        // Whole new columns go after the old ones.
        makeRoom(codes_, size);
        codes_.resize(size, Empty);
    } else {
        std::vector<Code> codes;
        makeRoom(codes, size);
        codes.resize(size, Empty);
        // The distance between columns is the row count, so a taller store moves them: going from
        // 2 rows to 3, cell (1, 0) goes from index 2 to 3. Growing row by row repeats this copy
        // each time. Own texts need no move, being found by column and row.
        const auto oldRows = static_cast<std::size_t>(rows_);
        for (std::size_t column = 0; column < static_cast<std::size_t>(columns_); ++column)
            std::copy_n(codes_.begin() + static_cast<std::ptrdiff_t>(column * oldRows), oldRows,
                        codes.begin() + static_cast<std::ptrdiff_t>(column * static_cast<std::size_t>(rows)));
        codes_ = std::move(codes);
        // An empty vector means the column has no wide values and has to stay empty; the others
        // follow the new height.
        for (auto &values : wide_)
            if (!values.empty())
                values.resize(static_cast<std::size_t>(rows));
    }
    wide_.resize(static_cast<std::size_t>(columns));
    shared_.resize(static_cast<std::size_t>(columns));
    columns_ = columns;
    rows_ = rows;
}

std::size_t CellStore::grownFor(int column, int row)
{
    refuseNegative(column, row);
    reserve(column + 1, row + 1);
    return indexOf(column, row);
}

// The values start at 0 and count only in rows whose code is Wide; one left behind by an
// overwritten cell means nothing. wideColumns_ lets bytes() add these vectors up without a walk.
void CellStore::makeWide(std::vector<std::int32_t> &values)
{
    values.resize(static_cast<std::size_t>(rows_));
    ++wideColumns_;
}

void CellStore::putText(int column, int row, QString text)
{
    // Counted before the text is moved from. Where the cell had a text already, the old one is
    // taken off, so textBytes_ stays the sum over texts_.
    textBytes_ += textBytes(text);
    auto [place, added] = texts_.try_emplace(key(column, row));
    if (!added)
        textBytes_ -= textBytes(place->second);
    place->second = std::move(text);
}

// For cells with code Text, the ones that have an entry in texts_. The code is left as it is, so
// the caller sets it next.
void CellStore::dropText(int column, int row)
{
    const auto place = texts_.find(key(column, row));
    textBytes_ -= textBytes(place->second);
    texts_.erase(place);
}

void CellStore::share(int column, const QString &text, int top, int bottom)
{
    QString &mine = shared_[static_cast<std::size_t>(column)];
    // A column shares one text at a time. With "x" shared by rows 0..9 and "y" coming into rows
    // 3..5, rows 0..2 and 6..9 get "x" as their own; rows 3..5 are skipped, as the caller writes
    // them next.
    if (!mine.isNull() && !sameText(mine, text)) {
        Code *codes = codes_.data() + indexOf(column, 0);
        for (int row = 0; row < rows_; ++row)
            if ((row < top || row > bottom) && codes[row] == Shared)
                ownShared(column, row);
    }
    mine = text;
}

// Has to run while shared_ still holds the old text. The copy shares its characters through Qt's
// implicit sharing, though textBytes_ counts them in full.
void CellStore::ownShared(int column, int row)
{
    codes_[indexOf(column, row)] = Text;
    putText(column, row, shared_[static_cast<std::size_t>(column)]);
}

void CellStore::fill(QRect area, const QString &text)
{
    if (area.isEmpty())
        return;
    refuseNegative(area.left(), area.top());
    // A plain number is stored as one whichever way it comes in: comparing cells relies on it
    // never being kept as text.
    if (const auto plain = plainDecimal(QStringView(text))) {
        const std::vector<std::int32_t> values(static_cast<std::size_t>(area.height()), *plain);
        for (int column = area.left(); column <= area.right(); ++column)
            setNumbers(column, area.top(), values);
        return;
    }
    if (text.isEmpty()) {
        // A block whose store covers nothing clears cells, and does so without widening the
        // covered area.
        paste(area.topLeft(), CellBlock{area.width(), area.height(), {}});
        return;
    }
    reserve(area.right() + 1, area.bottom() + 1);
    for (int column = area.left(); column <= area.right(); ++column) {
        // Goes before the codes change, as cells outside the area may have to take over the
        // column's former text.
        share(column, text, area.top(), area.bottom());
        Code *codes = codes_.data() + indexOf(column, area.top());
        if (!texts_.empty())
            for (int row = 0; row < area.height(); ++row)
                if (codes[row] == Text)
                    dropText(column, area.top() + row);
        std::fill(codes, codes + area.height(), Shared);
    }
}

QString CellStore::text(int column, int row) const
{
    const std::size_t cell = indexOf(column, row);
    if (cell == npos || codes_[cell] == Empty)
        return {};
    if (holdsText(codes_[cell]))
        return textAt(column, row);
    // Empty and text codes have returned by now, so the code is Wide or a small number and
    // plainNumber() has a value.
    return IntToStr(*plainNumber(column, row));
}

void CellStore::setText(int column, int row, QStringView text)
{
    write(column, row, text);
}

void CellStore::setText(int column, int row, QLatin1StringView text)
{
    write(column, row, text);
}

template <class View>
void CellStore::write(int column, int row, View text)
{
    refuseNegative(column, row);
    if (const auto plain = plainDecimal(text)) {
        setNumber(column, row, *plain);
        return;
    }
    if (text.isEmpty()) {
        // Clearing a cell never written needs no room.
        if (const std::size_t cell = indexOf(column, row); cell != npos)
            setCode(cell, column, row, Empty);
        return;
    }
    const std::size_t cell = cellFor(column, row);
    // setCode() drops the text the cell had, so it goes before putText(); the other way round it
    // could erase the text just put.
    setCode(cell, column, row, Text);
    putText(column, row, toQString(text));
}

void CellStore::setNumbers(int column, int top, std::span<const std::int32_t> values)
{
    if (values.empty())
        return;
    refuseNegative(column, top);
    reserve(column + 1, top + static_cast<int>(values.size()));
    const std::size_t first = indexOf(column, top);
    // Own texts are dropped while the old codes still tell where they are.
    if (!texts_.empty())
        for (std::size_t i = 0; i < values.size(); ++i)
            if (codes_[first + i] == Text)
                dropText(column, top + static_cast<int>(i));
    Code *codes = codes_.data() + first;
    bool allSmall = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Small is -100 to 151: 7 becomes code 7 + 100 + 4 = 111, while 152 becomes Wide.
        const bool small = isSmall(values[i]);
        codes[i] = small ? smallCode(values[i]) : Wide;
        allSmall = allSmall && small;
    }
    if (allSmall)
        return;
    // The whole run is copied, small values too; those are ignored, as their codes are not Wide.
    std::copy(values.begin(), values.end(), wideColumn(column).begin() + top);
}

std::int32_t CellStore::parseText(int column, int row) const
{
    return StrToInt(text(column, row));
}

bool CellStore::isEmpty(QRect area) const
{
    // Cells outside the covered area are empty anyway. Where nothing is left, right() lies before
    // left() and the loop does not run.
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    for (int column = covered.left(); column <= covered.right(); ++column) {
        const auto first = codes_.begin() + static_cast<std::ptrdiff_t>(indexOf(column, covered.top()));
        if (std::any_of(first, first + covered.height(), [](Code code) { return code != Empty; }))
            return false;
    }
    return true;
}

CellBlock CellStore::copy(QRect area) const
{
    CellBlock block{std::max(area.width(), 0), std::max(area.height(), 0), {}};
    // The block keeps its size even though its store covers nothing, so pasting it still clears
    // that many cells.
    if (isEmpty(area))
        return block;
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    // Offsets count from area, not from covered. For columns 2..11 of a store 5 columns wide,
    // covered is 2..4 and the block's store gets 3 columns, the other 7 reading as empty.
    block.cells.reserve(covered.right() - area.left() + 1, covered.bottom() - area.top() + 1);
    for (int column = covered.left(); column <= covered.right(); ++column)
        block.cells.copyRun(column - area.left(), covered.top() - area.top(), *this, column, covered.top(),
                            covered.height());
    return block;
}

void CellStore::paste(QPoint at, const CellBlock &block)
{
    refuseNegative(at.x(), at.y());
    const QRect area = block.area(at);
    if (area.isEmpty())
        return;
    // Clearing needs no room beyond what is covered, which alone can hold anything.
    const QRect written = block.cells.columns_ == 0 ? area & QRect(0, 0, columns_, rows_) : area;
    // Grows once for the whole area, so that the reserve() in copyRun() finds nothing to do column
    // after column.
    reserve(written.right() + 1, written.bottom() + 1);
    for (int column = written.left(); column <= written.right(); ++column)
        copyRun(column, written.top(), block.cells, column - at.x(), written.top() - at.y(), written.height());
}

void CellStore::copyRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows)
{
    refuseNegative(column, top);
    if (&other == this) {
        // The run may overlap itself: it is read whole before it is written.
        CellStore run;
        // The temporary is another store, so neither inner call comes back to this branch.
        run.copyRun(0, 0, other, otherColumn, otherTop, rows);
        copyRun(column, top, run, 0, 0, rows);
        return;
    }
    // Rows that `other` does not cover are cleared: asked for 10 rows with 6 covered, 6 are copied
    // and 4 set to Empty.
    const int given = other.coveredRows(otherColumn, otherTop, rows);
    // Clearing needs no room beyond what is covered, which alone can hold anything.
    if (given == 0)
        rows = coveredRows(column, top, rows);
    if (rows <= 0)
        return;
    // Before any pointer into codes_ is taken, since this may move them.
    reserve(column + 1, top + rows);
    Code *into = codes_.data() + indexOf(column, top);
    if (!texts_.empty())
        for (int row = 0; row < rows; ++row)
            if (into[row] == Text)
                dropText(column, top + row);
    std::fill(into + given, into + rows, Empty);
    if (given == 0)
        return;
    const Code *from = other.codes_.data() + other.indexOf(otherColumn, otherTop);
    // A run comes from one column, so it brings at most one shared text.
    if (std::find(from, from + given, Shared) != from + given)
        share(column, other.shared_[static_cast<std::size_t>(otherColumn)], top, top + rows - 1);
    std::copy_n(from, given, into);
    // A wide column is made only for a run that holds a wide number.
    if (const auto &wide = other.wide_[static_cast<std::size_t>(otherColumn)];
        !wide.empty() && std::find(from, from + given, Wide) != from + given)
        std::copy_n(wide.begin() + otherTop, given, wideColumn(column).begin() + top);
    if (other.texts_.empty())
        return;
    // The run's former own texts are gone by now, so each call adds a new entry.
    for (int row = 0; row < given; ++row)
        if (into[row] == Text)
            putText(column, top + row, other.textAt(otherColumn, otherTop + row));
}

bool CellStore::sameRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows,
                        const std::uint8_t *only) const
{
    // With 10 rows covered here and 6 there, rows 0..5 are compared and rows 6..9 here must be
    // empty. A side that covers none has a null pointer, which is not read, as its ranges are
    // empty.
    const int mine = coveredRows(column, top, rows);
    const int theirs = other.coveredRows(otherColumn, otherTop, rows);
    const Code *codes = mine > 0 ? codes_.data() + indexOf(column, top) : nullptr;
    const Code *theirCodes = theirs > 0 ? other.codes_.data() + other.indexOf(otherColumn, otherTop) : nullptr;
    const int both = std::min(mine, theirs);
    // Past what one side covers, the other's cells must be empty.
    if (!emptyWhereLooked(codes, both, mine, only) || !emptyWhereLooked(theirCodes, both, theirs, only))
        return false;
    // A false here means undecided, not different: the cells are then compared one by one.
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

// Goes through the whole range without leaving early, like the loop in sameByCodesAlone(). `codes`
// may be null where `from` equals `to`.
bool CellStore::emptyWhereLooked(const Code *codes, int from, int to, const std::uint8_t *only)
{
    unsigned held = 0;
    for (int row = from; row < to; ++row)
        held |= (only == nullptr ? 1U : static_cast<unsigned>(only[row] != 0)) & static_cast<unsigned>(codes[row] != Empty);
    return held == 0;
}

bool CellStore::sameByCodesAlone(const Code *codes, const Code *theirCodes, int rows, const std::uint8_t *only)
{
    // Branch-free, which the compiler runs many at a time.
    unsigned differs = 0;
    // Text, Wide and Shared are codes 1 to 3, caught by one range check; two such codes being
    // equal does not tell whether the contents are. Renumbering the codes would have to keep these
    // three together.
    unsigned more = 0;
    for (int row = 0; row < rows; ++row) {
        const unsigned look = only == nullptr ? 1U : static_cast<unsigned>(only[row] != 0);
        differs |= look & static_cast<unsigned>(codes[row] != theirCodes[row]);
        more |= look & static_cast<unsigned>(codes[row] >= Text && codes[row] <= Shared);
    }
    return differs == 0 && more == 0;
}

bool CellStore::sameCellAt(int column, int row, const CellStore &other, int otherColumn, int otherRow,
                           bool sharedSame) const
{
    const Code code = codes_[indexOf(column, row)];
    const Code theirs = other.codes_[other.indexOf(otherColumn, otherRow)];
    // A text that is a plain decimal is stored as a number, so a text and a number cannot read the
    // same.
    if (holdsText(code) != holdsText(theirs))
        return false;
    if (code == Shared && theirs == Shared)
        return sharedSame;
    // One side may be Text and the other Shared, so the characters decide, not the codes.
    if (holdsText(code))
        return sameText(textAt(column, row), other.textAt(otherColumn, otherRow));
    // A number has one form, small or Wide by its value, so different codes mean different
    // contents.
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
    // Both sides grow before any pointer is taken; from here on each row of the run has a code in
    // both stores.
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
    // A copy, because shareInto() may replace this column's text before the other store is given
    // it.
    const QString myText = shared_[static_cast<std::size_t>(column)];
    // Run before the codes are swapped: cells that share the old text but take no part must first
    // get it as their own.
    if (theirsShared)
        shareInto(column, other.shared_[static_cast<std::size_t>(otherColumn)], top, rows, only);
    if (mineShared)
        other.shareInto(otherColumn, myText, otherTop, rows, only);
    // Wide values go along with their codes, both sides having room for them.
    std::int32_t *myWide = nullptr;
    std::int32_t *theirWide = nullptr;
    // Made on both sides even where one alone has wide values, so that values swap along with
    // codes. put() then finds the vectors there, which leaves these pointers valid.
    if (!wide_[static_cast<std::size_t>(column)].empty() || !other.wide_[static_cast<std::size_t>(otherColumn)].empty()) {
        myWide = wideColumn(column).data() + top;
        theirWide = other.wideColumn(otherColumn).data() + otherTop;
    }
    const bool texts = !texts_.empty() || !other.texts_.empty();
    for (int row = 0; row < rows; ++row) {
        if (!looked(row))
            continue;
        if (texts && (mine[row] == Text || theirs[row] == Text)) {
            // Own texts are found by column and row, so swapping codes would not carry them. Each
            // cell is lifted out before it is written, while its code still tells what it holds.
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
    // With bytes 1 0 1 in `only` over three cells sharing "x", and "y" coming in, the middle cell
    // gets "x" as its own. share() would pass it over, as it looks outside the run alone.
    if (only != nullptr && !sameText(shared_[static_cast<std::size_t>(column)], text)) {
        const Code *codes = codes_.data() + indexOf(column, top);
        for (int row = 0; row < rows; ++row)
            if (only[row] == 0 && codes[row] == Shared)
                ownShared(column, top + row);
    }
    share(column, text, top, top + rows - 1);
}

// Leaves the code as it was, so a Text cell has no entry behind its code until put() follows.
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

void CellStore::put(int column, int row, LooseCell cell)
{
    // Expects an own text to have been taken out before; a Shared code needs the column's text set
    // already.
    codes_[indexOf(column, row)] = cell.code;
    if (cell.code == Wide)
        wideColumn(column)[static_cast<std::size_t>(row)] = cell.wide;
    if (cell.code == Text)
        putText(column, row, std::move(cell.text));
}

// The codes stay, so Text cells have no entry in texts_ until unpack(). Shared texts and wide
// values are left where they are.
void CellStore::pack()
{
    // Summed first so that the string grows to its full size at once.
    const qsizetype characters = std::accumulate(texts_.begin(), texts_.end(), qsizetype{0},
                                                 [](qsizetype sum, const auto &kept) { return sum + kept.second.size(); });
    packed_.reserve(texts_.size());
    packedChars_.reserve(characters);
    for (const auto &[cell, kept] : texts_) {
        // The start is read before the text is added: "ab" followed by "$A" get 0 and 2.
        packed_.push_back({cell, packedChars_.size(), kept.size()});
        packedChars_ += kept;
    }
    // Swapped out, not cleared: a cleared map keeps its buckets.
    decltype(texts_)().swap(texts_);
    // bytes() now counts packed_ and packedChars_ in its place.
    textBytes_ = 0;
}

void CellStore::unpack()
{
    // Takes key() apart: the upper half is the column and the lower the row, so (2 << 32) | 5 is
    // column 2, row 5. putText() also counts the bytes up again from the 0 that pack() left.
    for (const PackedText &packed : packed_)
        putText(static_cast<int>(packed.key >> 32U), static_cast<int>(packed.key & 0xffffffffU),
                packedChars_.sliced(packed.from, packed.size));
    std::vector<PackedText>().swap(packed_);
    packedChars_ = QString();
}

void CellStore::squeeze()
{
    codes_.shrink_to_fit();
    wide_.shrink_to_fit();
}

std::size_t CellStore::bytes() const
{
    // Columns filled in one call hold the same string data, so 100 neighbours count as one text;
    // each column is compared with the one before it alone.
    std::size_t shared = shared_.capacity() * sizeof(QString);
    // A text filled over many columns is one text.
    for (std::size_t column = 0; column < shared_.size(); ++column)
        if (!shared_[column].isNull() && (column == 0 || shared_[column].constData() != shared_[column - 1].constData()))
            shared += textBytes(shared_[column]);
    // Uses totals kept up as the store changes, so that the cost does not grow with the number of
    // cells.
    return sizeof(CellStore) + codes_.capacity() * sizeof(Code) + wide_.capacity() * sizeof(std::vector<std::int32_t>)
           + wideColumns_ * static_cast<std::size_t>(rows_) * sizeof(std::int32_t) + textBytes_ + shared
           + packed_.capacity() * sizeof(PackedText) + static_cast<std::size_t>(packedChars_.capacity()) * sizeof(QChar);
}

std::size_t CellStore::textCharacters(QRect area) const
{
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    std::size_t characters = 0;
    for (int column = covered.left(); column <= covered.right(); ++column) {
        const Code *codes = codes_.data() + indexOf(column, covered.top());
        const auto shared = static_cast<std::size_t>(shared_[static_cast<std::size_t>(column)].size());
        for (int row = 0; row < covered.height(); ++row) {
            if (codes[row] == Shared)
                characters += shared;
            else if (codes[row] == Text)
                characters += static_cast<std::size_t>(textAt(column, covered.top() + row).size());
        }
    }
    return characters;
}

bool CellStore::sameValue(int column, int row, const CellStore &other, int otherColumn, int otherRow) const
{
    // codeAt() gives Empty outside the covered area, so either cell may lie there.
    const Code code = codeAt(column, row);
    const Code theirs = other.codeAt(otherColumn, otherRow);
    // Plain numbers and empty cells read the same exactly when they are the
    // same: a million of them are told apart without parsing anything.
    if (!holdsText(code) && !holdsText(theirs))
        return plainNumber(column, row) == other.plainNumber(otherColumn, otherRow)
               && (code == Empty) == (theirs == Empty);
    // Needed for texts that read as no number, which have no value to compare below.
    if (holdsText(code) && holdsText(theirs) && sameText(textAt(column, row), other.textAt(otherColumn, otherRow)))
        return true;
    const auto valueOf = [](const CellStore &store, Code at, int atColumn, int atRow) {
        return holdsText(at) ? readInteger(store.textAt(atColumn, atRow)) : store.plainNumber(atColumn, atRow);
    };
    const auto value = valueOf(*this, code, column, row);
    // Two different texts without a value would otherwise pass as equal, both being nullopt. "05"
    // against a plain 5 gives 5 on both sides.
    return value && value == valueOf(other, theirs, otherColumn, otherRow);
}

void CellStore::unmarkEmpty(int column, int top, int rows, std::uint8_t *marks) const
{
    const int covered = coveredRows(column, top, rows);
    const Code *codes = covered > 0 ? codes_.data() + indexOf(column, top) : nullptr;
    // The marks are expected to be 0 or 1, as the AND keeps no more than the lowest bit.
    for (int row = 0; row < covered; ++row)
        marks[row] &= static_cast<std::uint8_t>(codes[row] != Empty);
    // Rows beyond the covered area are empty, so their marks go too.
    std::fill(marks + covered, marks + rows, std::uint8_t{0});
}
