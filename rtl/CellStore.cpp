#include "rtl/CellStore.h"

#include <stdexcept>

QString CellStore::text(int column, int row) const
{
    if (column < 0 || row < 0 || static_cast<std::size_t>(column) >= columns_.size())
        return {};
    const auto &cells = columns_[static_cast<std::size_t>(column)];
    if (static_cast<std::size_t>(row) >= cells.size())
        return {};
    return cells[static_cast<std::size_t>(row)];
}

void CellStore::setText(int column, int row, const QString &text)
{
    if (column < 0 || row < 0)
        throw std::out_of_range("cell coordinates must not be negative");
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    if (c >= columns_.size()) {
        if (text.isEmpty())
            return;
        columns_.resize(c + 1);
    }
    auto &cells = columns_[c];
    if (r >= cells.size()) {
        if (text.isEmpty())
            return;
        cells.resize(r + 1);
    }
    cells[r] = text;
}
