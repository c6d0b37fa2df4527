#pragma once

#include "rtl/CellStore.h"

#include <QRect>
#include <QString>

// A matrix kept in a file as UTF-8 CSV or TSV, as spreadsheets read and write
// them, with a byte-order mark only where a field holds text outside ASCII.
// Failures throw Exception with a message for the user that names the file.
namespace MatrixFile {

// The separator a file name asks for: comma for .csv, tab for .tsv, .txt and the rest.
[[nodiscard]] QChar separatorFor(const QString &path);

// Every row of the file, the separator found from its first line. Refused: a
// file that is not a regular file (a device or a pipe), cannot be read, is
// larger than any matrix needs, is not UTF-8 text, or has more rows or columns
// than the limits allow.
[[nodiscard]] CellBlock read(const QString &path, int maxRows, int maxColumns);

// The cells of `area`, replacing the file whole, or leaving it as it was when writing fails.
void write(const QString &path, const CellStore &cells, QRect area);

// What write() puts in a file of this name, and what read() takes from it.
[[nodiscard]] QByteArray encode(const QString &path, const CellStore &cells, QRect area);
[[nodiscard]] CellBlock decode(const QString &path, const QByteArray &bytes, int maxRows, int maxColumns);

} // namespace MatrixFile
