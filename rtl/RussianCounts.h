#pragma once

#include <QString>

// A number with its noun in the form Russian grammar asks for after it:
// "1 столбец", "3 столбца", "5 столбцов", "11 столбцов", "21 столбец".
[[nodiscard]] QString countOf(long long count, const QString &one, const QString &few, const QString &many);

// The size of a matrix in words: "3 столбца, 2 строки".
[[nodiscard]] QString matrixSize(int columns, int rows);
