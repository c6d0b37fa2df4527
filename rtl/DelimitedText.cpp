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

Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns)
{
    if (text.startsWith(ByteOrderMark))
        text = text.mid(1);
    Parsed parsed;
    QStringList row;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool fieldStarted = false;
    const auto endField = [&] {
        if (row.size() == maxColumns)
            return false;
        row << field;
        field.clear();
        fieldStarted = false;
        return true;
    };
    const auto endRow = [&] {
        if (!endField() || parsed.rows.size() == maxRows)
            return false;
        parsed.rows << row;
        row.clear();
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != Quote) {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == Quote) {
                field += Quote;
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        bool fits = true;
        if (c == Quote && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            fits = endField();
        } else if (isLineEnd(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            fits = endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
        if (!fits) {
            parsed.tooLarge = true;
            return parsed;
        }
    }
    // The last row, unless the text ended with its line end.
    if (fieldStarted || !row.isEmpty() || !field.isEmpty()) {
        if (!endRow())
            parsed.tooLarge = true;
    }
    return parsed;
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
