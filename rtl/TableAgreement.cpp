#include "rtl/TableAgreement.h"

#include <QList>
#include <QString>

#include <vector>

namespace TableAgreement {

namespace {

// A cell's text as both forms keep it: no-break spaces as spaces, white
// space as one space, none at the ends, a minus sign as the hyphen a text
// may write for it (gnumeric's HTML has U+2212 where its text has "-").
QString normal(QStringView text)
{
    QString plain = text.toString();
    for (QChar &c : plain) {
        const char16_t code = c.unicode();
        if (code == 0x00A0 || code == 0x202F)
            c = u' ';
        else if (code == 0x2212 || code == 0x2012 || code == 0x2013 || code == 0xFE63 || code == 0xFF0D)
            c = u'-';
    }
    return plain.simplified();
}

struct Field
{
    // cppcheck-suppress unusedStructMember ; compared line by line below
    QString text;
    QPoint cell;
};
using Lines = std::vector<std::vector<Field>>;

// The table as a text would write it: a cell's line breaks break its row.
Lines tableLines(const CellBlock &table)
{
    Lines lines;
    for (int row = 0; row < table.rows; ++row) {
        lines.emplace_back();
        for (int column = 0; column < table.columns; ++column) {
            const QString text = table.cells.text(column, row);
            bool first = true;
            for (const QStringView part : QStringView(text).split(u'\n')) {
                if (!first)
                    lines.emplace_back();
                first = false;
                if (QString kept = normal(part); !kept.isEmpty())
                    lines.back().push_back({std::move(kept), {column, row}});
            }
        }
    }
    return lines;
}

Lines textLines(QStringView text)
{
    Lines lines;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.emplace_back();
        for (const QStringView field : line.split(u'\t'))
            if (QString kept = normal(field); !kept.isEmpty())
                lines.back().push_back({std::move(kept), {}});
    }
    return lines;
}

// Lines with no cell left are no part of either.
Lines withoutEmpty(Lines lines)
{
    std::erase_if(lines, [](const std::vector<Field> &line) { return line.empty(); });
    return lines;
}

} // namespace

std::optional<QPoint> firstDifference(const CellBlock &table, QStringView text)
{
    const Lines fromTable = withoutEmpty(tableLines(table));
    const Lines fromText = withoutEmpty(textLines(text));
    const QPoint pastTable(0, table.rows);
    for (std::size_t line = 0; line < fromTable.size(); ++line) {
        if (line >= fromText.size())
            return fromTable[line].front().cell;
        const auto &cells = fromTable[line];
        const auto &fields = fromText[line];
        for (std::size_t at = 0; at < cells.size(); ++at)
            if (at >= fields.size() || cells[at].text != fields[at].text)
                return cells[at].cell;
        if (fields.size() > cells.size())
            return cells.back().cell;
    }
    if (fromText.size() > fromTable.size())
        return pastTable;
    return std::nullopt;
}

} // namespace TableAgreement
