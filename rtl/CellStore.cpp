#include "rtl/CellStore.h"

#include "rtl/IntConversion.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

// The number a text stands for when the text is exactly how IntToStr writes
// it: an optional "-", then digits without a leading zero ("0" itself aside).
template <class View>
[[nodiscard]] std::optional<std::int32_t> plainNumber(View text)
{
    constexpr qsizetype longest = 11; // "-2147483648"
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    const bool negative = QChar(text.front()) == u'-';
    const qsizetype first = negative ? 1 : 0;
    if (first == text.size() || (QChar(text.at(first)) == u'0' && (negative || text.size() > 1)))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = QChar(text.at(i)).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

QString toQString(QStringView text)
{
    return text.toString();
}

QString toQString(QLatin1StringView text)
{
    return text;
}

} // namespace

void CellStore::reserve(int columns, int rows)
{
    columns = std::max(columns, columns_);
    rows = std::max(rows, rows_);
    if (columns == columns_ && rows == rows_)
        return;
    const auto size = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    if (rows == rows_) {
        // Whole new columns go after the old ones.
        kinds_.resize(size, Kind::Empty);
        numbers_.resize(size);
    } else {
        std::vector<Kind> kinds(size, Kind::Empty);
        std::vector<std::int32_t> numbers(size);
        const auto oldRows = static_cast<std::size_t>(rows_);
        for (std::size_t column = 0; column < static_cast<std::size_t>(columns_); ++column) {
            const auto from = static_cast<std::ptrdiff_t>(column * oldRows);
            const auto to = static_cast<std::ptrdiff_t>(column * static_cast<std::size_t>(rows));
            std::copy_n(kinds_.begin() + from, oldRows, kinds.begin() + to);
            std::copy_n(numbers_.begin() + from, oldRows, numbers.begin() + to);
        }
        kinds_ = std::move(kinds);
        numbers_ = std::move(numbers);
    }
    columns_ = columns;
    rows_ = rows;
}

std::size_t CellStore::grownFor(int column, int row)
{
    if (column < 0 || row < 0)
        throw std::out_of_range("cell coordinates must not be negative");
    reserve(column + 1, row + 1);
    return indexOf(column, row);
}

QString CellStore::text(int column, int row) const
{
    const std::size_t cell = indexOf(column, row);
    if (cell == npos)
        return {};
    switch (kinds_[cell]) {
    case Kind::Number:
        return IntToStr(numbers_[cell]);
    case Kind::Text:
        return texts_.at(key(column, row));
    case Kind::Empty:
        break;
    }
    return {};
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
    if (column < 0 || row < 0)
        throw std::out_of_range("cell coordinates must not be negative");
    if (const auto plain = plainNumber(text)) {
        setNumber(column, row, *plain);
        return;
    }
    if (text.isEmpty()) {
        // Clearing a cell never written needs no room.
        const std::size_t cell = indexOf(column, row);
        if (cell != npos && kinds_[cell] != Kind::Empty) {
            if (kinds_[cell] == Kind::Text)
                texts_.erase(key(column, row));
            kinds_[cell] = Kind::Empty;
        }
        return;
    }
    const std::size_t cell = cellFor(column, row);
    kinds_[cell] = Kind::Text;
    texts_.insert_or_assign(key(column, row), toQString(text));
}

std::int32_t CellStore::parseText(int column, int row) const
{
    return StrToInt(text(column, row));
}

bool CellStore::holdsNothingIn(QRect area) const
{
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    for (int column = covered.left(); column <= covered.right(); ++column) {
        const auto first = kinds_.begin() + static_cast<std::ptrdiff_t>(indexOf(column, covered.top()));
        if (std::any_of(first, first + covered.height(), [](Kind kind) { return kind != Kind::Empty; }))
            return false;
    }
    return true;
}

void CellStore::forgetTextsIn(QRect area)
{
    if (texts_.empty())
        return;
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    for (int column = covered.left(); column <= covered.right(); ++column)
        for (int row = covered.top(); row <= covered.bottom(); ++row)
            if (std::size_t cell = indexOf(column, row); kinds_[cell] == Kind::Text) {
                texts_.erase(key(column, row));
                kinds_[cell] = Kind::Empty;
            }
}

CellBlock CellStore::copy(QRect area) const
{
    CellBlock block{std::max(area.width(), 0), std::max(area.height(), 0), {}};
    if (holdsNothingIn(area))
        return block;
    const QRect covered = area & QRect(0, 0, columns_, rows_);
    CellStore &to = block.cells;
    to.reserve(covered.right() - area.left() + 1, covered.bottom() - area.top() + 1);
    for (int column = covered.left(); column <= covered.right(); ++column) {
        const auto from = static_cast<std::ptrdiff_t>(indexOf(column, covered.top()));
        const auto into = static_cast<std::ptrdiff_t>(to.indexOf(column - area.left(), covered.top() - area.top()));
        std::copy_n(kinds_.begin() + from, covered.height(), to.kinds_.begin() + into);
        std::copy_n(numbers_.begin() + from, covered.height(), to.numbers_.begin() + into);
        if (texts_.empty())
            continue;
        for (int row = covered.top(); row <= covered.bottom(); ++row)
            if (kinds_[indexOf(column, row)] == Kind::Text)
                to.texts_.emplace(key(column - area.left(), row - area.top()), texts_.at(key(column, row)));
    }
    return block;
}

void CellStore::paste(QPoint at, const CellBlock &block)
{
    if (at.x() < 0 || at.y() < 0)
        throw std::out_of_range("cell coordinates must not be negative");
    const QRect area = block.area(at);
    if (area.isEmpty())
        return;
    forgetTextsIn(area);
    const CellStore &from = block.cells;
    if (from.columns_ == 0) {
        // Clearing: only what is covered can hold anything.
        const QRect covered = area & QRect(0, 0, columns_, rows_);
        for (int column = covered.left(); column <= covered.right(); ++column)
            std::fill_n(kinds_.begin() + static_cast<std::ptrdiff_t>(indexOf(column, covered.top())),
                        covered.height(), Kind::Empty);
        return;
    }
    reserve(area.right() + 1, area.bottom() + 1);
    const int rowsGiven = std::min(block.rows, from.rows_);
    for (int column = 0; column < block.columns; ++column) {
        const auto start = static_cast<std::ptrdiff_t>(indexOf(at.x() + column, at.y()));
        const auto into = kinds_.begin() + start;
        if (column >= from.columns_) {
            std::fill_n(into, block.rows, Kind::Empty);
            continue;
        }
        const auto source = static_cast<std::ptrdiff_t>(from.indexOf(column, 0));
        std::copy_n(from.kinds_.begin() + source, rowsGiven, into);
        std::fill(into + rowsGiven, into + block.rows, Kind::Empty);
        std::copy_n(from.numbers_.begin() + source, rowsGiven, numbers_.begin() + start);
        if (from.texts_.empty())
            continue;
        for (int row = 0; row < rowsGiven; ++row)
            if (from.kinds_[from.indexOf(column, row)] == Kind::Text)
                texts_.insert_or_assign(key(at.x() + column, at.y() + row), from.texts_.at(key(column, row)));
    }
}

std::size_t CellStore::bytes() const
{
    // A hash node with its key and string header, besides the characters.
    constexpr std::size_t perText = 64;
    std::size_t total = sizeof(CellStore) + kinds_.capacity() * sizeof(Kind)
                        + numbers_.capacity() * sizeof(std::int32_t);
    return std::accumulate(texts_.begin(), texts_.end(), total, [](std::size_t sum, const auto &kept) {
        return sum + perText + static_cast<std::size_t>(kept.second.size()) * sizeof(QChar);
    });
}

bool CellStore::holds(QPoint at, const CellBlock &block) const
{
    const CellStore &other = block.cells;
    const auto holdsSomething = [](Kind kind) { return kind != Kind::Empty; };
    for (int column = 0; column < block.columns; ++column) {
        // The parts of the column each store covers; beyond them every cell is empty.
        const int mine = at.x() + column < columns_ ? std::clamp(rows_ - at.y(), 0, block.rows) : 0;
        const int theirs = column < other.columns_ ? std::min(other.rows_, block.rows) : 0;
        const std::size_t here = mine > 0 ? indexOf(at.x() + column, at.y()) : 0;
        const std::size_t there = theirs > 0 ? other.indexOf(column, 0) : 0;
        const Kind *kinds = kinds_.data() + here;
        const Kind *otherKinds = other.kinds_.data() + there;
        const int both = std::min(mine, theirs);
        if (!std::equal(kinds, kinds + both, otherKinds) || std::any_of(kinds + both, kinds + mine, holdsSomething)
            || std::any_of(otherKinds + both, otherKinds + theirs, holdsSomething))
            return false;
        const std::int32_t *numbers = numbers_.data() + here;
        const std::int32_t *otherNumbers = other.numbers_.data() + there;
        for (int row = 0; row < both; ++row) {
            if (kinds[row] == Kind::Number && numbers[row] != otherNumbers[row])
                return false;
            if (kinds[row] == Kind::Text
                && texts_.at(key(at.x() + column, at.y() + row)) != other.texts_.at(key(column, row)))
                return false;
        }
    }
    return true;
}

bool CellStore::sameCell(int column, int row, const CellStore &other) const
{
    const std::size_t mine = indexOf(column, row);
    const std::size_t theirs = other.indexOf(column, row);
    const Kind kind = mine == npos ? Kind::Empty : kinds_[mine];
    if (kind != (theirs == npos ? Kind::Empty : other.kinds_[theirs]))
        return false;
    switch (kind) {
    case Kind::Number:
        return numbers_[mine] == other.numbers_[theirs];
    case Kind::Text:
        return texts_.at(key(column, row)) == other.texts_.at(key(column, row));
    case Kind::Empty:
        break;
    }
    return true;
}

void CellStore::unmarkEmpty(int column, int top, int rows, std::uint8_t *marks) const
{
    const int covered = column >= 0 && column < columns_ ? std::clamp(rows_ - top, 0, rows) : 0;
    const Kind *kinds = covered > 0 ? kinds_.data() + indexOf(column, top) : nullptr;
    for (int row = 0; row < covered; ++row)
        marks[row] &= static_cast<std::uint8_t>(kinds[row] != Kind::Empty);
    std::fill(marks + covered, marks + rows, std::uint8_t{0});
}
