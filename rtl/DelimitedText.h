#pragma once

#include "rtl/CellStore.h"

#include <QByteArray>
#include <QChar>
#include <QLatin1StringView>
#include <QRect>
#include <QString>
#include <QStringView>

#include <string_view>

// Blocks of cells as tab- or comma-separated text (TSV, CSV), the way
// spreadsheets exchange them through files and the clipboard (RFC 4180):
// a quoted field may hold separators, quotes (doubled) and line breaks;
// lines end in CR LF, LF or CR.
namespace DelimitedText {

// How a text lays its cells out.
struct Format
{
    QChar separator = u'\t';
    // Plain numbers in columns apart by runs of spaces, as numpy.savetxt
    // writes them and a terminal shows a matrix.
    bool spaced = false;
    // Where the cells start: after a byte-order mark and a first line "sep=X".
    qsizetype start = 0;
};

// One rule for a file, a paste and a drop, which no order of the lines can
// change. A first line "sep=X" names the separator, as spreadsheets write it.
// Otherwise the separator is the one of tab, semicolon and comma, counted
// outside quotes as the reader counts them, that gives every line the same
// number of fields; `preferred` wins a tie (a .csv's comma, a .tsv's tab).
// Unless a comma is preferred, it parts no line that holds only numbers as
// spreadsheets show them ("1,5", "−2", "1 234,5"), and parts nothing unless
// it parts every line alike: a decimal comma never splits a number. An input
// with none of them whose every line holds two or more numbers apart by
// spaces is spaced; any other input with spaces stays one cell a line.
[[nodiscard]] Format detect(QStringView input, QChar preferred);
[[nodiscard]] Format detect(QLatin1StringView input, QChar preferred);

// Reads every row; a byte-order mark at the start and the line end after the
// last row are dropped. An input past the limits is found out before any cell
// is kept, so a huge input costs no more than one look at the part that fits.
[[nodiscard]] BlockRead parse(QStringView input, QChar separator, int maxRows, int maxColumns);
// The same for an input of Latin-1 characters, such as an ASCII file's bytes.
[[nodiscard]] BlockRead parse(QLatin1StringView input, QChar separator, int maxRows, int maxColumns);
// The same in a format detect() found, from its start on.
[[nodiscard]] BlockRead parse(QStringView input, const Format &format, int maxRows, int maxColumns);
[[nodiscard]] BlockRead parse(QLatin1StringView input, const Format &format, int maxRows, int maxColumns);

// Whether the bytes are ASCII without a NUL: a text that is read as it lies,
// as Latin-1, rather than decoded from UTF-8 into twice its size.
[[nodiscard]] bool isPlainAscii(const QByteArray &bytes);

// The cells of `area` as UTF-8, every row ending in `lineEnd`. A field holding
// any of the separators (tab, comma, semicolon), a quote or a line break is
// quoted, so what is written reads back the same whichever separator a reader takes
// it for; so is one that detect() could take for something else: a first
// field "sep=...", and a field holding a space in a single column.
// Throws Exception, before writing anything, for cells holding more than
// MostWritten characters of text: a value filled over a million cells costs a
// byte a cell in the grid, but its text a million times over when written out.
constexpr std::size_t MostWritten = 128000000;
[[nodiscard]] QByteArray write(const CellStore &cells, QRect area, char separator, std::string_view lineEnd = "\r\n");

} // namespace DelimitedText
