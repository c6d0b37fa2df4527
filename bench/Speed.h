#pragma once

#include "bench/Window.h"

// What the user waits for in the window, against the bare loops that are the
// job's physical limit: Расчет, resizing, and cells in and out (paste, undo,
// redo, copy, save, open).
namespace bench {

struct Timing
{
    int size = 0;
    double bare = 0;
    double fill = 0;
    double sum = 0;
};

// Bare loop, fill and sum, interleaved so that a slow moment on the machine
// hits all three alike; the median of each.
Timing timeClicks(Window &window, int size, int repetitions);

struct Resizing
{
    double shrink = 0;
    double grow = 0;
    bool kept = false;
};

// A full large grid made 5 x 5 and large again, nothing filled.
Resizing timeResizing(Window &window);

struct Transfer
{
    int size = 0;
    double parse = 0;
    double write = 0;
    double pasteGrowing = 0;
    double undo = 0;
    double redo = 0;
    double pasteOver = 0;
    double copy = 0;
    double save = 0;
    double open = 0;
};

// Each step as the user takes it, from a 5 x 5 window: paste a block (the
// grids grow), undo, redo, copy it all, paste another block over it, save,
// open a file a spreadsheet wrote; then back to 5 x 5. The two reference
// loops between; the median of each.
Transfer timeTransfers(Window &window, int size, int repetitions);

// A full 1000 x 1000 sum, then a block pasted over its first addend: the
// paste and the marking of every sum as stale, as the user waits for both.
double timePasteOverAnAddend(Window &window, int repetitions);

} // namespace bench
