#include "rtl/DelimitedText.h"

#include <QSize>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace DelimitedText {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar ByteOrderMark = QChar(0xFEFF);

[[nodiscard]] bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// A field's text: a piece of the input where it can be, a copy only where the
// field is pieced together (a doubled quote, text after a closing quote).
template <class View>
class Field
{
public:
    explicit Field(View input)
        : input_(input)
    {
    }

    void append(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        if (!copied_) {
            if (begin_ == end_) {
                begin_ = from;
                end_ = to;
                return;
            }
            if (end_ == from) {
                end_ = to;
                return;
            }
            copy_ += input_.sliced(begin_, end_ - begin_);
            copied_ = true;
        }
        copy_ += input_.sliced(from, to - from);
    }
    // A field that is a plain number, read as such.
    void setNumber(std::int32_t number) { number_ = number; }

    // Hands the field to `take`: its number, or its text as a piece of the
    // input or as the copy.
    template <class Take>
    void visit(Take take) const
    {
        if (number_)
            take(*number_);
        else if (copied_)
            take(QStringView(copy_));
        else
            take(input_.sliced(begin_, end_ - begin_));
    }
    [[nodiscard]] bool isEmpty() const { return !number_ && (copied_ ? copy_.isEmpty() : begin_ == end_); }
    void clear()
    {
        begin_ = end_ = 0;
        if (copied_) // a million fields go through here
            copy_.clear();
        copied_ = false;
        number_.reset();
    }

private:
    View input_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    QString copy_;
    bool copied_ = false;
    std::optional<std::int32_t> number_;
};

// Reads a quoted field's text from just after its opening quote, its doubled
// quotes taken as one; returns where its closing quote is, or the text's end.
template <class View>
qsizetype readQuoted(View text, qsizetype i, Field<View> &field)
{
    qsizetype from = i;
    for (; i < text.size(); ++i) {
        if (QChar(text[i]) != Quote)
            continue;
        if (i + 1 < text.size() && QChar(text[i + 1]) == Quote) {
            field.append(from, i + 1);
            from = ++i + 1;
        } else {
            break;
        }
    }
    field.append(from, i);
    return i;
}

// Where an unquoted field that starts at `i` ends: at the next separator or
// line end. With `number` given, a field that is a plain number (as
// the cell store keeps it) is read into it on the way, so that the million
// numbers of a large block are not walked over twice.
template <class View>
qsizetype unquotedEnd(View text, qsizetype i, QChar separator, std::optional<std::int32_t> *number)
{
    constexpr qsizetype mostDigits = 10; // 2147483648
    const qsizetype from = i;
    const bool negative = QChar(text[i]) == u'-';
    bool digitsOnly = true;
    std::uint64_t magnitude = 0; // wraps harmlessly past mostDigits, which are refused
    // Digits and letters lie above every separator and line end: one
    // comparison a character for most of them.
    const char16_t above = std::max(separator.unicode(), u'\r');
    for (i += negative ? 1 : 0; i < text.size(); ++i) {
        const char16_t c = QChar(text[i]).unicode();
        if (c >= u'0' && c <= u'9') {
            magnitude = magnitude * 10 + (c - u'0');
            continue;
        }
        if (c <= above && (c == separator.unicode() || isLineEnd(c)))
            break;
        digitsOnly = false;
    }
    const qsizetype digits = i - from - (negative ? 1 : 0);
    if (number == nullptr || !digitsOnly || digits < 1 || digits > mostDigits)
        return i;
    // No leading zero, and no "-0": those are texts.
    if (QChar(text[i - digits]) == u'0' && (digits > 1 || negative))
        return i;
    const auto value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        *number = static_cast<std::int32_t>(value);
    return i;
}

// Reads an unquoted field from `i`, or the rest of one after its closing
// quote; returns where it ends.
template <class View>
qsizetype readUnquoted(View text, qsizetype i, QChar separator, Field<View> &field, bool fieldStart)
{
    std::optional<std::int32_t> number;
    const qsizetype end = unquotedEnd(text, i, separator, fieldStart ? &number : nullptr);
    if (number)
        field.setNumber(*number);
    else
        field.append(i, end);
    return end;
}

// Walks the text field by field, handing each to `take(column, row, text)`,
// a plain number as such. Returns false as soon as a row or a column beyond
// the limits turns up.
template <class View, class Take>
bool readFields(View text, QChar separator, int maxRows, int maxColumns, Take take)
{
    Field<View> field(text);
    bool started = false;
    int row = 0;
    int column = 0;
    const auto endField = [&] {
        if (column == maxColumns || row == maxRows)
            return false;
        field.visit([&](auto piece) { take(column, row, piece); });
        ++column;
        field.clear();
        started = false;
        return true;
    };
    const auto endRow = [&] {
        if (!endField())
            return false;
        ++row;
        column = 0;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool fits = true;
        if (c == Quote && !started) {
            started = true;
            i = readQuoted(text, i + 1, field);
        } else if (c == separator) {
            fits = endField();
        } else if (isLineEnd(c)) {
            if (c == u'\r' && i + 1 < text.size() && QChar(text[i + 1]) == u'\n')
                ++i;
            fits = endRow();
        } else {
            i = readUnquoted(text, i, separator, field, !started) - 1;
            started = true;
        }
        if (!fits)
            return false;
    }
    // The last row, unless the text ended with its line end.
    if (started || column > 0 || !field.isEmpty())
        return endRow();
    return true;
}

template <class View>
QChar separatorOf(View text)
{
    bool quoted = false;
    bool semicolon = false;
    bool comma = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == Quote)
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\t')
            return u'\t';
        else if (isLineEnd(c))
            break;
        semicolon = semicolon || c == u';';
        comma = comma || c == u',';
    }
    if (semicolon)
        return u';';
    return comma ? u',' : u'\t';
}

// A guess at the block's shape from its first line: the line's fields, and as
// many rows as lines that long would make of the text.
template <class View>
QSize guessShape(View text, QChar separator, int maxRows, int maxColumns)
{
    int columns = 1;
    qsizetype i = 0;
    for (; i < text.size() && !isLineEnd(text[i]); ++i)
        columns += QChar(text[i]) == separator ? 1 : 0;
    const qsizetype lineLength = i + 1;
    const qsizetype rows = text.size() / lineLength + 1;
    return {std::min(columns, maxColumns), static_cast<int>(std::min<qsizetype>(rows, maxRows))};
}

// One walk over the text. The block's room is made beforehand from a guess at
// its shape and doubled whenever a row or column falls outside it, so that a
// large block is not moved about row by row. A text past the limits is found
// out as soon as the walk gets there, before the rest is looked at.
template <class View>
Parsed parseView(View text, QChar separator, int maxRows, int maxColumns)
{
    if (maxRows <= 0 || maxColumns <= 0)
        return {{}, !text.isEmpty()};
    Parsed parsed;
    CellStore &cells = parsed.block.cells;
    int rows = 0;
    int columns = 0;
    const QSize guess = guessShape(text, separator, maxRows, maxColumns);
    int roomRows = guess.height();
    int roomColumns = guess.width();
    cells.reserve(roomColumns, roomRows);
    const bool fits = readFields(text, separator, maxRows, maxColumns, [&](int column, int row, auto field) {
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

QChar detectSeparator(QStringView text)
{
    return separatorOf(text);
}

QChar detectSeparator(QLatin1StringView text)
{
    return separatorOf(text);
}

Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns)
{
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(1);
    return parseView(text, separator, maxRows, maxColumns);
}

Parsed parse(QLatin1StringView text, QChar separator, int maxRows, int maxColumns)
{
    return parseView(text, separator, maxRows, maxColumns);
}

QByteArray write(const CellStore &cells, QRect area, char separator, std::string_view lineEnd)
{
    QByteArray text;
    // Most cells are numbers: eleven characters at most, and a separator.
    const auto rows = static_cast<qsizetype>(area.height());
    text.reserve(rows * area.width() * 8 + rows * 2);
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int column = area.left(); column <= area.right(); ++column) {
            if (column > area.left())
                text += separator;
            if (const auto number = cells.number(column, row)) {
                std::array<char, 16> digits{};
                const auto written = std::to_chars(digits.begin(), digits.end(), *number);
                text.append(digits.data(), written.ptr - digits.data());
                continue;
            }
            const QString field = cells.text(column, row);
            // A mark at the very start would be taken for the text's byte-order mark.
            const bool needsQuotes = (text.isEmpty() && field.startsWith(ByteOrderMark))
                                     || std::any_of(field.begin(), field.end(), [](QChar c) {
                                            return c == u'\t' || c == u',' || c == u';' || c == Quote || isLineEnd(c);
                                        });
            if (needsQuotes) {
                QString doubled = field;
                doubled.replace(Quote, QStringLiteral("\"\""));
                text += '"' + doubled.toUtf8() + '"';
            } else {
                text += field.toUtf8();
            }
        }
        text.append(lineEnd.data(), static_cast<qsizetype>(lineEnd.size()));
    }
    return text;
}

} // namespace DelimitedText
