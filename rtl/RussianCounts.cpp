/*
 * Chooses the noun form by the last digits of a count, and joins two such phrases into a matrix
 * size.
 */
#include "rtl/RussianCounts.h"

QString countOf(long long count, const QString &one, const QString &few, const QString &many)
{
    const long long last2 = (count < 0 ? -count : count) % 100;
    const long long last = last2 % 10;
    // Teens come first: 112 leaves 12 and takes many, while 22 leaves 2 and takes few.
    const QString &noun = (last2 >= 11 && last2 <= 14) ? many : last == 1 ? one : (last >= 2 && last <= 4) ? few : many;
    return QString::number(count) + u' ' + noun;
}

QString matrixSize(int columns, int rows)
{
    return countOf(columns, QStringLiteral("столбец"), QStringLiteral("столбца"), QStringLiteral("столбцов"))
           + QStringLiteral(", ")
           + countOf(rows, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк"));
}
