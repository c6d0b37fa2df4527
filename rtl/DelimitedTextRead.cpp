#include "rtl/DelimitedText.h"

#include "rtl/DelimitedTextFields.h"

#include <QSize>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace DelimitedText {

namespace {

// A guess at the block's shape from its first line: the line's fields, and as
// many rows as lines that long would make of the input.
template <class View>
QSize guessShape(View input, const Format &format, int maxRows, int maxColumns)
{
    const QChar separator = format.spaced ? QChar(u' ') : format.separator;
    int columns = 1;
    qsizetype i = format.start;
    for (; i < input.size() && !isLineEnd(input[i]); ++i)
        columns += QChar(input[i]) == separator ? 1 : 0;
    const qsizetype lineLength = i - format.start + 1;
    const qsizetype rows = input.size() / lineLength + 1;
    return {std::min(columns, maxColumns), static_cast<int>(std::min<qsizetype>(rows, maxRows))};
}

// One walk over the input. The block's room is made beforehand from a guess at
// its shape and doubled whenever a row or column falls outside it, so that a
// large block is not moved about row by row. An input past the limits is found
// out as soon as the walk gets there, before the rest is looked at.
template <class View>
BlockRead parseView(View input, const Format &format, int maxRows, int maxColumns)
{
    if (maxRows <= 0 || maxColumns <= 0)
        return {{}, input.size() > format.start};
    BlockRead parsed;
    CellStore &cells = parsed.block.cells;
    int rows = 0;
    int columns = 0;
    const QSize guess = guessShape(input, format, maxRows, maxColumns);
    int roomRows = guess.height();
    int roomColumns = guess.width();
    cells.reserve(roomColumns, roomRows);
    const bool fits = readFields(input, format, maxRows, maxColumns, [&](int column, int row, auto field) {
        rows = row + 1;
        columns = std::max(columns, column + 1);
        if (row >= roomRows || column >= roomColumns) {
            roomRows = row < roomRows ? roomRows : std::min(std::max(2 * roomRows, row + 1), maxRows);
            roomColumns = column < roomColumns ? roomColumns : std::min(std::max(2 * roomColumns, column + 1), maxColumns);
            cells.reserve(roomColumns, roomRows);
        }
        if constexpr (std::is_same_v<decltype(field), std::int32_t>)
            cells.setNumber(column, row, field);
        else
            cells.setText(column, row, field);
    });
    if (!fits)
        return {{}, true};
    parsed.block.columns = columns;
    parsed.block.rows = rows;
    return parsed;
}

} // namespace

BlockRead parse(QStringView input, QChar separator, int maxRows, int maxColumns)
{
    return parseView(input, Format{separator, false, input.startsWith(ByteOrderMark) ? 1 : 0}, maxRows, maxColumns);
}

BlockRead parse(QLatin1StringView input, QChar separator, int maxRows, int maxColumns)
{
    return parseView(input, Format{separator, false, 0}, maxRows, maxColumns);
}

BlockRead parse(QStringView input, const Format &format, int maxRows, int maxColumns)
{
    return parseView(input, format, maxRows, maxColumns);
}

BlockRead parse(QLatin1StringView input, const Format &format, int maxRows, int maxColumns)
{
    return parseView(input, format, maxRows, maxColumns);
}

// Eight bytes at a time: 64 MiB are looked over in a few milliseconds.
bool isPlainAscii(const QByteArray &bytes)
{
    constexpr std::uint64_t high = 0x8080808080808080U;
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const char *const data = bytes.constData();
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        // A high bit, or (with none) a zero byte.
        if ((word & high) != 0 || ((word - ones) & ~word & high) != 0)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(data[i]) - 1U >= 0x7FU)
            return false;
    return true;
}

} // namespace DelimitedText
