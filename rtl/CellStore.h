#pragma once

#include "rtl/IntConversion.h"

#include <QLatin1StringView>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

struct CellBlock;

// The texts of a grid's cells, kept apart from the grid's visible size so that
// shrinking a grid hides cells without losing what they hold.
//
// Grids mostly hold plain decimal numbers, a million of them at a time, so a
// text that is exactly how IntToStr writes a number is kept as that number and
// written out again only when asked for: a small one (such as a digit of a
// fill, or a sum of two) in the cell's one byte, a wider one in a column of
// 32-bit values made only for a column that needs one. Any other text ("007",
// " 5", "$A") is kept as typed, once for the cell; one text filled over many
// cells is kept once for each column they are in, each cell saying so in its
// byte. Either way a cell reads back character for character as it was written.
class CellStore
{
public:
    CellStore() = default;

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
        // Inline: a paste reads a million numbers into a block through here.
        const std::size_t cell = cellFor(column, row);
        if (isSmall(value)) {
            setCode(cell, column, row, smallCode(value));
            return;
        }
        setCode(cell, column, row, Wide);
        wideColumn(column)[static_cast<std::size_t>(row)] = value;
    }
    // The same for values.size() cells of a column from `top`, at once.
    void setNumbers(int column, int top, std::span<const std::int32_t> values);
    // The same text in every cell of `area`, kept once, not once a cell.
    // Throws std::out_of_range for a negative column or row.
    void fill(QRect area, const QString &text);

    // The number a cell holds as a plain number, if it does: its text is
    // exactly how IntToStr writes that number. A text that merely reads as
    // one ("05", " 5") is no plain number; toInt() reads those.
    [[nodiscard]] std::optional<std::int32_t> plainNumber(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        if (cell == npos)
            return std::nullopt;
        const Code code = codes_[cell];
        if (code >= FirstSmall)
            return smallValue(code);
        if (code == Wide)
            return wide_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
        return std::nullopt;
    }

    // Whether the cell holds no text.
    [[nodiscard]] bool isEmpty(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        return cell == npos || codes_[cell] == Empty;
    }
    // Whether the cell holds the same text as the same cell of `other`.
    [[nodiscard]] bool sameCell(int column, int row, const CellStore &other) const
    {
        return sameRun(column, row, other, column, row, 1);
    }
    // Whether the cell reads as the same number as the cell (otherColumn,
    // otherRow) of `other` (StrToInt's reading: "05" and "5" alike), or holds
    // the same text.
    [[nodiscard]] bool sameValue(int column, int row, const CellStore &other, int otherColumn, int otherRow) const;
    // Over `rows` cells of a column from `top`, a million at a time: sets
    // marks[i] to 0 where the cell is empty.
    void unmarkEmpty(int column, int top, int rows, std::uint8_t *marks) const;

    // The cell as StrToInt reads its text, and the same EConvertError for a
    // text it refuses; a number kept as such is not parsed again.
    [[nodiscard]] std::int32_t toInt(int column, int row) const
    {
        if (const auto value = plainNumber(column, row))
            return *value;
        return parseText(column, row);
    }

    // The cells of an area, in this store's form; an area holding nothing but
    // empty cells costs nothing.
    [[nodiscard]] CellBlock copy(QRect area) const;
    // Writes every cell of the block with its top-left cell at `at`, empty ones included.
    void paste(QPoint at, const CellBlock &block);

    // Runs of `rows` cells down a column, this store's from (column, top) and
    // `other`'s from (otherColumn, otherTop); a million cells at a time. A
    // cell `other` has never covered reads as empty. Where `only` is given,
    // only the cells whose byte in it is not 0 take part. `other` may be this
    // store, except for a swap.
    //
    // Writes the run with `other`'s cells, empty ones included; where `other`
    // is this store, each cell gets what the other run held before the copy,
    // however the two overlap.
    // Throws std::out_of_range for a negative column or row.
    void copyRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows);
    // Whether each cell holds the same text as its fellow in `other`.
    [[nodiscard]] bool sameRun(int column, int top, const CellStore &other, int otherColumn, int otherTop, int rows,
                               const std::uint8_t *only = nullptr) const;
    // Swaps the cells with their fellows in `other`, another store.
    // Throws std::out_of_range for a negative column or row.
    void swapRun(int column, int top, CellStore &other, int otherColumn, int otherTop, int rows,
                 const std::uint8_t *only = nullptr);
    // Whether no cell of the area holds anything.
    [[nodiscard]] bool isEmpty(QRect area) const;
    // The area covered so far, from (0, 0); cells beyond it hold nothing and cost nothing.
    [[nodiscard]] QSize coveredSize() const { return {columns_, rows_}; }

    // A store kept long and read seldom, as the cells a step overwrote, lays
    // its texts end to end: dropping it then frees a few blocks rather than a
    // block or two a text. Nothing may read or write its cells until it
    // unpacks them again.
    void pack();
    void unpack();
    // Gives back the room taken to grow in.
    void squeeze();

    // The characters of the texts in `area` that are not plain numbers, a
    // shared one counted for each of its cells: what writing the area out costs.
    [[nodiscard]] std::size_t textCharacters(QRect area) const;

    // About what the store takes in memory, kept as it goes.
    [[nodiscard]] std::size_t bytes() const;

private:
    // A cell's one byte: what it holds, or a small number itself.
    using Code = std::uint8_t;
    static constexpr Code Empty = 0;
    static constexpr Code Text = 1;
    static constexpr Code Wide = 2;
    // The text the cell's column shares among such cells.
    static constexpr Code Shared = 3;
    static constexpr Code FirstSmall = 4;
    static constexpr int SmallestSmall = -100;
    static constexpr int LargestSmall = SmallestSmall + 255 - FirstSmall;
    [[nodiscard]] static constexpr std::int32_t smallValue(Code code) { return code - FirstSmall + SmallestSmall; }
    [[nodiscard]] static constexpr bool isSmall(std::int32_t value)
    {
        return value >= SmallestSmall && value <= LargestSmall;
    }
    [[nodiscard]] static constexpr Code smallCode(std::int32_t value)
    {
        return static_cast<Code>(value - SmallestSmall + FirstSmall);
    }

    template <class View>
    void write(int column, int row, View text);

    static constexpr std::size_t npos = ~std::size_t{0};

    // Where the cell lives, or npos when it lies outside the area covered.
    [[nodiscard]] std::size_t indexOf(int column, int row) const
    {
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_)
            return npos;
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row);
    }
    [[nodiscard]] Code codeAt(int column, int row) const
    {
        const std::size_t cell = indexOf(column, row);
        return cell == npos ? Empty : codes_[cell];
    }
    // Where the cell lives, growing the area covered to take it.
    [[nodiscard]] std::size_t cellFor(int column, int row)
    {
        const std::size_t cell = indexOf(column, row);
        return cell != npos ? cell : grownFor(column, row);
    }
    [[nodiscard]] std::size_t grownFor(int column, int row);
    // The column's wide values, made when first needed.
    [[nodiscard]] std::vector<std::int32_t> &wideColumn(int column)
    {
        std::vector<std::int32_t> &values = wide_[static_cast<std::size_t>(column)];
        if (values.empty())
            makeWide(values);
        return values;
    }
    void makeWide(std::vector<std::int32_t> &values);
    [[nodiscard]] std::int32_t parseText(int column, int row) const;
    // How many of `rows` cells of a column from `top` the area covered holds.
    [[nodiscard]] int coveredRows(int column, int top, int rows) const
    {
        return column >= 0 && column < columns_ ? std::clamp(rows_ - top, 0, rows) : 0;
    }

    // What a cell holds besides its code, moved between stores as cells are.
    void putText(int column, int row, QString text);
    void dropText(int column, int row);
    [[nodiscard]] const QString &textAt(int column, int row) const
    {
        return codeAt(column, row) == Shared ? shared_[static_cast<std::size_t>(column)] : texts_.at(key(column, row));
    }
    // Makes `text` what the column's shared cells hold; its shared cells
    // outside rows top..bottom that held another text keep it as their own.
    void share(int column, const QString &text, int top, int bottom);
    // A cell holding its column's shared text holds it as its own.
    void ownShared(int column, int row);
    // Whether the cell holds a text, its own or its column's.
    [[nodiscard]] static bool holdsText(Code code) { return code == Text || code == Shared; }
    // Sets the cell's code, dropping a text it held.
    void setCode(std::size_t cell, int column, int row, Code code)
    {
        if (codes_[cell] == Text)
            dropText(column, row);
        codes_[cell] = code;
    }
    // Over rows from..to - 1 of a run's codes, whether each cell looked at is empty.
    [[nodiscard]] static bool emptyWhereLooked(const Code *codes, int from, int to, const std::uint8_t *only);
    // Whether the codes alone tell that two runs are the same: the same
    // codes, none of a wide number or a text.
    [[nodiscard]] static bool sameByCodesAlone(const Code *codes, const Code *theirCodes, int rows,
                                               const std::uint8_t *only);
    // Two cells the area covered holds, `sharedSame` telling whether their
    // columns' shared texts are the same.
    [[nodiscard]] bool sameCellAt(int column, int row, const CellStore &other, int otherColumn, int otherRow,
                                  bool sharedSame) const;
    // One cell lifted out, with what it holds besides its code; its column's
    // shared text goes with the run it is in.
    struct LooseCell
    {
        Code code = Empty;
        std::int32_t wide = 0;
        QString text;
    };
    [[nodiscard]] LooseCell take(int column, int row);
    void put(int column, int row, LooseCell cell);
    // Before shared cells of another text come into rows top..top + rows - 1:
    // the column's shared cells that stay, there (where `only` is 0) or
    // elsewhere, keep what they held as their own.
    void shareInto(int column, const QString &text, int top, int rows, const std::uint8_t *only);

    [[nodiscard]] static std::uint64_t key(int column, int row)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32U)
               | static_cast<std::uint32_t>(row);
    }

    // Column by column, rows_ cells each, over the area covered so far.
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Code> codes_;
    // By column: empty, or rows_ values where some cell of the column is Wide.
    std::vector<std::vector<std::int32_t>> wide_;
    std::size_t wideColumns_ = 0;
    // Texts that are not plain numbers, by cell, and what their characters take.
    std::unordered_map<std::uint64_t, QString> texts_;
    std::size_t textBytes_ = 0;
    // By column: the text its Shared cells hold, null where none is.
    std::vector<QString> shared_;
    // While packed: the texts laid end to end, each by its cell's key.
    struct PackedText
    {
        std::uint64_t key = 0;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<PackedText> packed_;
    QString packedChars_;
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

// What a reader of delimited text or of an HTML table gives back.
struct BlockRead
{
    // As wide as the longest row; the cells a shorter row lacks are empty.
    CellBlock block;
    // More rows or columns than the limits allow; nothing was read.
    bool tooLarge = false;
};
