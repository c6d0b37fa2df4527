#pragma once

#include "rtl/DelimitedText.h"

#include <QString>

// A matrix kept in a file as UTF-8 CSV or TSV, as spreadsheets read and write them.
// Failures throw Exception with a message for the user that names the file.
namespace MatrixFile {

// The separator a file name asks for: comma for .csv, tab for .tsv, .txt and the rest.
[[nodiscard]] QChar separatorFor(const QString &path);

// Every row of the file, the separator found from its first line. Refused: a
// file that cannot be read, is not UTF-8 text, or has more rows or columns
// than the limits allow.
[[nodiscard]] DelimitedText::Rows read(const QString &path, int maxRows, int maxColumns);

// Replaces the file whole, or leaves it as it was when writing fails.
void write(const QString &path, const DelimitedText::Rows &rows);

} // namespace MatrixFile
