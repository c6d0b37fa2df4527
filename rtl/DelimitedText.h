#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Rows of cells as tab- or comma-separated text (TSV, CSV), the way
// spreadsheets exchange them through files and the clipboard (RFC 4180):
// a field holding the separator, a quote or a line break is quoted, with its
// quotes doubled; lines end in CR LF, LF or CR.
namespace DelimitedText {

using Rows = QList<QStringList>;

// Tab if the first line has one outside quotes, else semicolon (written where
// the decimal separator is a comma), else comma.
[[nodiscard]] QChar detectSeparator(QStringView text);

struct Parsed
{
    Rows rows;
    // More rows or columns than the limits allow; reading stopped there.
    bool tooLarge = false;
};

// Reads every row; a byte-order mark at the start and the line end after the
// last row are dropped. Stops as soon as a row or a column beyond the limits
// turns up, so a huge text costs no more than the part that fits.
[[nodiscard]] Parsed parse(QStringView text, QChar separator, int maxRows, int maxColumns);

// Quotes only the fields that need it; every row ends in `lineEnd`.
[[nodiscard]] QString write(const Rows &rows, QChar separator, QStringView lineEnd = u"\r\n");

} // namespace DelimitedText
