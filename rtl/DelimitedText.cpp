#include "rtl/DelimitedText.h"

namespace DelimitedText {

namespace {

constexpr QChar Quote = u'"';
constexpr QChar ByteOrderMark = QChar(0xFEFF);

[[nodiscard]] bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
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

namespace {

// Collects fields into rows, refusing what goes past the limits.
class RowBuilder
{
public:
    RowBuilder(int maxRows, int maxColumns)
        : maxRows_(maxRows)
        , maxColumns_(maxColumns)
    {
    }

    QString field;
    bool fieldStarted = false;

    [[nodiscard]] bool endField()
    {
        if (row_.size() == maxColumns_)
            return false;
        row_ << field;
        field.clear();
        fieldStarted = false;
        return true;
    }

    [[nodiscard]] bool endRow()
    {
        if (!endField() || parsed.rows.size() == maxRows_)
            return false;
        parsed.rows << row_;
        row_.clear();
        return true;
    }

    // Whether the text ended in the middle of a row rather than after its line end.
    [[nodiscard]] bool rowOpen() const { return fieldStarted || !row_.isEmpty() || !field.isEmpty(); }

    Parsed parsed;

private:
    int maxRows_;
    int maxColumns_;
    QStringList row_;
};

// Reads a quoted field's text from just after its opening quote; returns
// where its closing quote is, or the end of the text when there is none.
qsizetype readQuoted(QStringView text, qsizetype i, QString &field)
{
    for (; i < text.size(); ++i) {
        if (text[i] != Quote)
            field += text[i];
        else if (i + 1 < text.size() && text[i + 1] == Quote)
            field += text[++i];
        else
            break;
    }
    return i;
}

} // namespace

Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns)
{
    if (text.startsWith(ByteOrderMark))
        text = text.mid(1);
    RowBuilder rows(maxRows, maxColumns);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        bool fits = true;
        if (c == Quote && !rows.fieldStarted) {
            rows.fieldStarted = true;
            i = readQuoted(text, i + 1, rows.field);
        } else if (c == separator) {
            fits = rows.endField();
        } else if (isLineEnd(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            fits = rows.endRow();
        } else {
            rows.field += c;
            rows.fieldStarted = true;
        }
        if (!fits) {
            rows.parsed.tooLarge = true;
            return std::move(rows.parsed);
        }
    }
    // The last row, unless the text ended with its line end.
    if (rows.rowOpen() && !rows.endRow())
        rows.parsed.tooLarge = true;
    return std::move(rows.parsed);
}

QString write(const Rows &rows, QChar separator, QStringView lineEnd)
{
    QString text;
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0)
                text += separator;
            const QString &field = row[column];
            // A mark at the very start would be taken for the text's byte-order mark.
            const bool needsQuotes = field.contains(separator) || field.contains(Quote) || field.contains(u'\n')
                                     || field.contains(u'\r') || (text.isEmpty() && field.startsWith(ByteOrderMark));
            if (needsQuotes) {
                QString doubled = field;
                doubled.replace(Quote, QStringLiteral("\"\""));
                text += Quote + doubled + Quote;
            } else {
                text += field;
            }
        }
        text += lineEnd;
    }
    return text;
}

} // namespace DelimitedText
