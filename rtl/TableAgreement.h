#pragma once

#include "rtl/CellStore.h"

#include <QPoint>
#include <QStringView>

#include <optional>

// Whether an HTML table and the plain text offered beside it hold the same
// cells. A browser's text is known to lose some of the table's layout: a
// row's leading and trailing empty cells, a merged cell's place, a line
// break in a cell (made a row break), a no-break space (made a space), a
// minus sign (made a hyphen). So
// the two are compared by what is left: each line's non-empty cells in
// order, their white space as one space. Anything else that differs (a
// number hidden in the page, another value) is a disagreement.
namespace TableAgreement {

// The first cell of `table` (column, row) the text does not hold as the
// table does; where the text has more, the place after the table's last
// cell. std::nullopt where they agree.
[[nodiscard]] std::optional<QPoint> firstDifference(const CellBlock &table, QStringView text);

} // namespace TableAgreement
