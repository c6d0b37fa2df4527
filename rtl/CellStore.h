#pragma once

#include <QPoint>
#include <QRect>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

struct CellBlock;

// The texts of a grid's cells, kept apart from the grid's visible size so that
// shrinking a grid hides cells without losing what they hold.
//
// Grids mostly hold plain decimal numbers, a million of them at a time, so a
// text that is exactly how IntToStr writes a number is kept as that number
// (5 bytes a cell) and written out again only when asked for; any other text
// ("007", " 5", "$A") is kept as typed. Either way a cell reads back character
// for character as it was written.
class CellStore
{
public:
    // Cells outside the area covered so far cost nothing; make room for this
    // much at once before writing a large block, rather than growing cell by cell.
    void reserve(int columns, int rows);

    // Cells are addressed (column, row) from 0. A cell never written reads as "".
    [[nodiscard]] QString text(int column, int row) const;
    // Throws std::out_of_range for a negative column or row.
    void setText(int column, int row, QStringView text);
    void setText(int column, int row, QLatin1StringView text);

    // The same as setText(column, row, IntToStr(value)), without making the text.
    // Throws std::out_of_range for a negative column or row.
    void setNumber(int column, int row, std::int32_t value)
    {
        const std::size_t cell = cellFor(column, row);
        if (kinds_[cell] == Kind::Text)
            texts_.erase(key(column, row));
        kinds_[cell] = Kind::Number;
        numbers_[cell] = value;
    }

    // The number a cell holds as such, if it does: its text is exactly how
    // IntToStr writes that number.
    [[nodiscard]] std::optional<std::int32_t> number(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        if (cell != npos && kinds_[cell] == Kind::Number)
            return numbers_[cell];
        return std::nullopt;
    }

    // Whether the cell holds no text.
    [[nodiscard]] bool isEmpty(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        return cell == npos || kinds_[cell] == Kind::Empty;
    }
    // Whether the cell holds the same text as the same cell of `other`.
    [[nodiscard]] bool sameCell(int column, int row, const CellStore &other) const;
    // Over `rows` cells of a column from `top`, a million at a time: sets
    // marks[i] to 0 where the cell is empty.
    void unmarkEmpty(int column, int top, int rows, std::uint8_t *marks) const;

    // The cell as StrToInt reads its text, and the same EConvertError for a
    // text it refuses; a number kept as such is not parsed again.
    [[nodiscard]] std::int32_t toInt(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        if (cell != npos && kinds_[cell] == Kind::Number)
            return numbers_[cell];
        return parseText(column, row);
    }

    // The cells of an area, in this store's form; an area holding nothing but
    // empty cells costs nothing.
    [[nodiscard]] CellBlock copy(QRect area) const;
    // Writes every cell of the block with its top-left cell at `at`, empty ones included.
    void paste(QPoint at, const CellBlock &block);

    // About what the store takes in memory.
    [[nodiscard]] std::size_t bytes() const;

    // Whether the cells at `at` hold exactly the block's texts, empty ones included.
    [[nodiscard]] bool holds(QPoint at, const CellBlock &block) const;

private:
    template <class View>
    void write(int column, int row, View text);

    enum class Kind : std::uint8_t { Empty, Number, Text };
    static constexpr std::size_t npos = ~std::size_t{0};

    // Where the cell lives, or npos when it lies outside the area covered.
    [[nodiscard]] std::size_t indexOf(int column, int row) const
    {
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_)
            return npos;
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row);
    }
    // Where the cell lives, growing the area covered to take it.
    [[nodiscard]] std::size_t cellFor(int column, int row)
    {
        const std::size_t cell = indexOf(column, row);
        return cell != npos ? cell : grownFor(column, row);
    }
    [[nodiscard]] std::size_t grownFor(int column, int row);
    [[nodiscard]] std::int32_t parseText(int column, int row) const;
    [[nodiscard]] bool holdsNothingIn(QRect area) const;
    void forgetTextsIn(QRect area);
    [[nodiscard]] static std::uint64_t key(int column, int row)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32U)
               | static_cast<std::uint32_t>(row);
    }

    // Column by column, rows_ cells each, over the area covered so far.
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Kind> kinds_;
    std::vector<std::int32_t> numbers_;
    // Texts that are not plain numbers, by cell.
    std::unordered_map<std::uint64_t, QString> texts_;
};

// A rectangle of cells lifted out of a store or read from a text: its size,
// and its cells with (0, 0) at its top-left.
struct CellBlock
{
    int columns = 0;
    int rows = 0;
    CellStore cells;

    [[nodiscard]] QRect area(QPoint at = {}) const { return {at.x(), at.y(), columns, rows}; }
};
