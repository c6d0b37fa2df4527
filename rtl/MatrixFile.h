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

// Every row of the file as it was while read, in the format
// DelimitedText::detect() finds, the name's separator winning a tie. Refused:
// a file that is not a regular file (a device or a pipe), cannot be read,
// kept changing while read, is larger than any matrix needs, is not UTF-8
// text (a NUL byte included), or has more rows or columns than the limits allow.
[[nodiscard]] CellBlock read(const QString &path, int maxRows, int maxColumns);

// The cells of `area`, replacing the file whole, or leaving it as it was
// (and no temporary file) when writing fails; the refusal names the cause. A
// file in a folder the user may not write is written in place.
void write(const QString &path, const CellStore &cells, QRect area);

// What write() puts in a file of this name, and what read() takes from it.
[[nodiscard]] QByteArray encode(const QString &path, const CellStore &cells, QRect area);
[[nodiscard]] CellBlock decode(const QString &path, const QByteArray &bytes, int maxRows, int maxColumns);

} // namespace MatrixFile
