#pragma once

#include <array>

class QSize;
class QString;
class StaleSums;
class TEdit;
class TStringGrid;

// Counts up to this are filled and summed in full; a larger one would only
// make the window unusable for minutes and is refused.
constexpr int MaxCount = 1000;

// What an editing step may change: the three grids, which always share one
// size, the two count fields that show that size, and which sums are stale.
struct MatrixWindow
{
    std::array<TStringGrid *, 3> grids{};
    TEdit *columns = nullptr;
    TEdit *rows = nullptr;
    StaleSums *staleSums = nullptr;

    // What the window tells a screen reader of its own accord. It is said once
    // whatever the same action did to the keyboard has been announced, so
    // that the announcement does not cut it off.
    void say(const QString &text) const;

    // The one way the grids are sized, so that they never differ.
    void setColCount(int count) const;
    void setRowCount(int count) const;
    // All three grids take the size, and the count fields show it.
    void showSize(QSize size) const;
};
