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

// Tab if the first line has one outside quotes, else semicolon (written where
// the decimal separator is a comma), else comma.
[[nodiscard]] QChar detectSeparator(QStringView text);
[[nodiscard]] QChar detectSeparator(QLatin1StringView text);

struct Parsed
{
    // As wide as the longest row; the cells a shorter row lacks are empty.
    CellBlock block;
    // More rows or columns than the limits allow; nothing was read.
    bool tooLarge = false;
};

// Reads every row; a byte-order mark at the start and the line end after the
// last row are dropped. A text past the limits is found out before any cell
// is kept, so a huge text costs no more than one look at the part that fits.
[[nodiscard]] Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns);
// The same for a text of Latin-1 characters, such as an ASCII file's bytes.
[[nodiscard]] Parsed parse(QLatin1StringView text, QChar separator, int maxRows, int maxColumns);

// The cells of `area` as UTF-8, every row ending in `lineEnd`. A field holding
// any of the separators (tab, comma, semicolon), a quote or a line break is
// quoted, so the text reads back the same whichever separator a reader takes it for.
[[nodiscard]] QByteArray write(const CellStore &cells, QRect area, char separator, std::string_view lineEnd = "\r\n");

} // namespace DelimitedText
