/*
 * Writes a rectangle of cells as delimited UTF-8 text, row by row, closing each row, the last
 * included, with the caller's line end. Cells held as plain numbers go out as bare digits without
 * a string in between; other cells are written as text, quoted where a reader could split or
 * misread them. Too much text is refused before the output buffer is reserved.
 */
#include "rtl/DelimitedText.h"

#include "rtl/DelimitedTextFields.h"
#include "rtl/Exceptions.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace DelimitedText {

QByteArray write(const CellStore &cells, QRect area, char separator, std::string_view lineEnd)
{
    if (cells.textCharacters(area) > MostWritten)
        throw Exception(QStringLiteral("В ячейках больше %1 млн символов текста: столько за один раз не записать. "
                                       "Очистите или сократите ячейки с длинным текстом")
                            .arg(MostWritten / 1000000));
    QByteArray out;
    // Most cells are numbers: eleven characters at most, and a separator.
    const auto rows = static_cast<qsizetype>(area.height());
    // An estimate only, since appending grows the buffer: 1000 rows of 3 columns reserve 24000 +
    // 2000 bytes.
    out.reserve(rows * area.width() * 8 + rows * 2);
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int column = area.left(); column <= area.right(); ++column) {
            // An empty cell still keeps its place: 1, nothing, 3 gives "1,,3" with a comma.
            if (column > area.left())
                out += separator;
            if (const auto number = cells.plainNumber(column, row)) {
                std::array<char, 16> digits{};
                const auto written = std::to_chars(digits.begin(), digits.end(), *number);
                out.append(digits.data(), written.ptr - digits.data());
                continue;
            }
            const QString field = cells.text(column, row);
            // At the very start, a mark would be taken for the text's
            // byte-order mark, "sep=" for a separator hint; in a single
            // column, spaces for the parting of numbers.
            const bool needsQuotes = (out.isEmpty() && (field.startsWith(ByteOrderMark) || isSepHint(QStringView(field))))
                                     || (area.width() == 1 && field.contains(u' '))
                                     || std::any_of(field.begin(), field.end(), [](QChar c) {
                                            // Checked whatever the separator is, so "1,5" held as
                                            // text is quoted even between tabs.
                                            return c == u'\t' || c == u',' || c == u';' || c == Quote || isLineEnd(c);
                                        });
            if (needsQuotes) {
                // Inner quotes are doubled before wrapping: 5" pipe becomes "5"" pipe".
                QString doubled = field;
                doubled.replace(Quote, QStringLiteral("\"\""));
                out += '"' + doubled.toUtf8() + '"';
            } else {
                out += field.toUtf8();
            }
        }
        out.append(lineEnd.data(), static_cast<qsizetype>(lineEnd.size()));
    }
    return out;
}

} // namespace DelimitedText
