#pragma once

#include "rtl/DelimitedText.h"

#include <QByteArrayView>

#include <optional>

// The cells of a table in HTML, as browsers, spreadsheets and word processors
// put one on the clipboard.
namespace HtmlTable {

// The first table of UTF-8 HTML, each cell where its row and the cells
// spanning into it from above and the left put it; a cell spanning several
// fills the first of them, the others stay empty. A cell's text is what the
// page shows: runs of whitespace as one space, <br> and paragraphs as line
// breaks, nothing at its ends. Nothing when there is no table with a cell.
//
// Bounded however hostile the page: read in time linear in its size by
// libxml2's HTML parser, which stops at 256 nested elements; spans are
// clamped before a cell is placed, and a table past the limits is refused
// (`tooLarge`) as soon as that shows, before its cells are read.
// Throws Exception for elements nested too deep to read.
[[nodiscard]] std::optional<BlockRead> read(QByteArrayView utf8, int maxRows, int maxColumns);

// What a page shows, read as read() reads a cell.
[[nodiscard]] QString shown(QByteArrayView utf8);

} // namespace HtmlTable
