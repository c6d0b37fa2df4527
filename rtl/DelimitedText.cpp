#include "rtl/DelimitedText.h"

#include <algorithm>
#include <array>
#include <charconv>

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
class Field
{
public:
    explicit Field(QStringView input)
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
            copy_ = input_.sliced(begin_, end_ - begin_).toString();
            copied_ = true;
        }
        copy_ += input_.sliced(from, to - from);
    }
    [[nodiscard]] QStringView text() const { return copied_ ? QStringView(copy_) : input_.sliced(begin_, end_ - begin_); }
    [[nodiscard]] bool isEmpty() const { return text().isEmpty(); }
    void clear()
    {
        begin_ = end_ = 0;
        copy_.clear();
        copied_ = false;
    }

private:
    QStringView input_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    QString copy_;
    bool copied_ = false;
};

// Reads a quoted field's text from just after its opening quote, its doubled
// quotes taken as one; returns where its closing quote is, or the text's end.
qsizetype readQuoted(QStringView text, qsizetype i, Field &field)
{
    qsizetype from = i;
    for (; i < text.size(); ++i) {
        if (text[i] != Quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == Quote) {
            field.append(from, i + 1);
            from = ++i + 1;
        } else {
            break;
        }
    }
    field.append(from, i);
    return i;
}

// Walks the text field by field, handing each to `take(column, row, text)`.
// Returns false as soon as a row or a column beyond the limits turns up.
template <class Take>
bool readFields(QStringView text, QChar separator, int maxRows, int maxColumns, Take take)
{
    Field field(text);
    bool started = false;
    int row = 0;
    int column = 0;
    const auto endField = [&] {
        if (column == maxColumns || row == maxRows)
            return false;
        take(column++, row, field.text());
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
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            fits = endRow();
        } else {
            const qsizetype from = i;
            while (i + 1 < text.size() && text[i + 1] != separator && !isLineEnd(text[i + 1]))
                ++i;
            field.append(from, i + 1);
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

} // namespace

QChar detectSeparator(QStringView text)
{
    bool quoted = false;
    bool semicolon = false;
    bool comma = false;
    for (const QChar c : text) {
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

Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns)
{
    if (text.startsWith(ByteOrderMark))
        text = text.sliced(1);
    // First the shape, so the block is made at its size once rather than grown row by row.
    Parsed parsed;
    int rows = 0;
    int columns = 0;
    const bool fits = readFields(text, separator, maxRows, maxColumns, [&](int column, int row, QStringView) {
        rows = row + 1;
        columns = std::max(columns, column + 1);
    });
    if (!fits) {
        parsed.tooLarge = true;
        return parsed;
    }
    parsed.block.columns = columns;
    parsed.block.rows = rows;
    CellStore &cells = parsed.block.cells;
    cells.reserve(columns, rows);
    (void)readFields(text, separator, maxRows, maxColumns,
                     [&cells](int column, int row, QStringView field) { cells.setText(column, row, field); });
    return parsed;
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
