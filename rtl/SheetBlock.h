#pragma once

#include "rtl/DelimitedText.h"

#include <QChar>
#include <QPoint>

#include <atomic>
#include <cstdint>
#include <vector>

// What a reader of a spreadsheet's own clipboard format (Calc's ODF package,
// gnumeric's XML) gives back: the cells as the user saw them selected on the
// sheet. One rule for every such format:
//   - only the rows and columns the user sees: hidden ones are left out and counted;
//   - a merged cell's value in its top-left cell, the cells it covers empty;
//   - a number in a number format (general, fixed, scientific, grouped,
//     coloured) as its true value (SheetValue::landed);
//   - a date, time, percent, currency, boolean or error cell, and a text,
//     as the sheet shows it.

// How far a reader may go, and how it writes a decimal.
struct SheetLimits
{
    int maxRows = 0;
    int maxColumns = 0;
    // The decimal separator of the locale the sheet was shown in: '.' or ','.
    QChar decimalSeparator = u'.';
};

// How far a read has come, for a progress bar on another thread, and a
// cancel from it. `total` and `done` count the same unit (bytes read), set
// by the reader; `total` stays 0 while unknown.
struct SheetProgress
{
    std::atomic<std::int64_t> total{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> cancelled{false};
};

enum class SheetRefusal
{
    None,
    Damaged, // not a package or document of the format, or cut short
    OverLimit, // expands past what any grid holds: a zip bomb, hostile XML
    Cancelled, // SheetProgress::cancelled was set
};

struct SheetBlock
{
    // The visible rows and columns; `read.tooLarge` where they pass the limits.
    BlockRead read;
    // Rows and columns of the selection hidden on the sheet, left out of `read`.
    int hiddenRows = 0;
    int hiddenColumns = 0;
    // Cells of `read.block` whose shown text the format does not hold (a
    // date, a percent in gnumeric's XML), empty there: the caller takes each
    // from the shown text at the same place, or refuses the paste.
    std::vector<QPoint> shownElsewhere;
    SheetRefusal refusal = SheetRefusal::None;
};
