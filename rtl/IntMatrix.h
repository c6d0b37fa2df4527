#pragma once

#include <cstdint>
#include <vector>

// A columns x rows block of 32-bit integers, addressed like the grids:
// (column, row) from 0. Sized for one calculation and dropped after it.
class IntMatrix
{
public:
    IntMatrix(int columns, int rows)
        : rows_(rows > 0 ? static_cast<std::size_t>(rows) : 0)
        , values_((columns > 0 ? static_cast<std::size_t>(columns) : 0) * rows_)
    {
    }

    [[nodiscard]] std::int32_t &operator()(int column, int row)
    {
        return values_.at(static_cast<std::size_t>(column) * rows_ + static_cast<std::size_t>(row));
    }

private:
    std::size_t rows_;
    std::vector<std::int32_t> values_;
};
