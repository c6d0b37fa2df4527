#pragma once

#include <QString>

#include <vector>

// The texts of a grid's cells, kept apart from the grid's visible size so that
// shrinking a grid hides cells without losing what they hold. Storage grows
// only where something is written; a cell never written reads as empty.
class CellStore
{
public:
    [[nodiscard]] QString text(int column, int row) const;
    // Throws std::out_of_range for a negative column or row.
    void setText(int column, int row, const QString &text);

private:
    std::vector<std::vector<QString>> columns_;
};
