#pragma once

#include "rtl/DelimitedText.h"

#include <QByteArrayView>

#include <optional>

// The cells of a table in HTML, as browsers, spreadsheets and word processors
// put one on the clipboard.
namespace HtmlTable {

// The first table a browser shows of UTF-8 HTML, each cell where its row and
// the cells spanning into it from above and the left put it; a cell spanning
// several fills the first of them, the others stay empty. Only what a
// browser lays out takes a place: a row or cell that is hidden (the hidden
// attribute, display:none, a closed <details>) is no row or cell at all, and
// the cells after it move up or left. Rows and cells that the page wraps in a
// <form>, <div> or the like inside the table are the table's, as a browser
// moves them there; cells without a row make one. Spans read as HTML reads
// them ("+2" is 2, "2.9" is 2, no number or a column span of 0 is 1), at most
// 1000 columns or to the end of the row group, where a row span of 0 ends.
//
// A cell's text is what the page shows: runs of whitespace as one space,
// <br> and blocks as line breaks, a form field's value (an <input>'s, the
// chosen option of a <select>), nothing hidden, nothing of a visibility:hidden
// element but what says visible again inside it, and at its ends no
// whitespace, no-break space (U+00A0) or narrow no-break space (U+202F),
// which a page shows as nothing there and spreadsheets take away.
//
// Bounded however hostile the page: read in time linear in its size by
// libxml2's HTML parser, which stops at 256 nested elements; a style is read
// once for its element; spans are clamped before a cell is placed, and a
// table past the limits is refused (`tooLarge`) as soon as that shows,
// before its cells are read.
// Throws Exception for elements nested too deep to read, and for a tag of
// more than a thousand attributes, which the parser takes time squared in.
//
// Where a spreadsheet's HTML says a cell holds another number than it shows
// (Calc's sdval, Excel's x:num: 2.5 shown rounded as 3), the cell reads as
// that number, as written there; Values::Shown reads what the page shows,
// as a plain text beside it would.
enum class Values
{
    Held,
    Shown,
};
[[nodiscard]] std::optional<BlockRead> read(QByteArrayView utf8, int maxRows, int maxColumns,
                                            Values values = Values::Held);

// What a page shows, read as read() reads a cell: nothing of its <head>.
[[nodiscard]] QString shown(QByteArrayView utf8);

} // namespace HtmlTable
