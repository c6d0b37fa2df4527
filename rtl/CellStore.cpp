#include "rtl/CellStore.h"

#include "rtl/IntConversion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// The number a text stands for when the text is exactly how IntToStr writes
// it: an optional "-", then digits without a leading zero ("0" itself aside).
[[nodiscard]] std::optional<std::int32_t> plainNumber(const QString &text)
{
    constexpr qsizetype longest = 11; // "-2147483648"
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    const bool negative = text.front() == u'-';
    const qsizetype first = negative ? 1 : 0;
    if (first == text.size() || (text.at(first) == u'0' && (negative || text.size() > 1)))
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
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

void CellStore::setText(int column, int row, const QString &text)
{
    if (column < 0 || row < 0)
        throw std::out_of_range("cell coordinates must not be negative");
    if (const auto number = plainNumber(text)) {
        setNumber(column, row, *number);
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
    texts_.insert_or_assign(key(column, row), text);
}

std::int32_t CellStore::parseText(int column, int row) const
{
    return StrToInt(text(column, row));
}
