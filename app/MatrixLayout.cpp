/*
 * Takes the controls' geometry once, at construction, and works out each later placement from
 * those copies, so repeated calls to fit() do not add up; the controls must still stand as
 * designed when the object is made.
 */
#include "app/MatrixLayout.h"

#include <QWidget>

#include <numeric>

MatrixLayout::MatrixLayout(const Controls &controls)
{
    for (std::size_t i = 0; i < grids_.size(); ++i)
        grids_.at(i) = {controls.grids.at(i), controls.grids.at(i)->geometry()};
    for (std::size_t i = 0; i < betweenGrids_.size(); ++i)
        betweenGrids_.at(i) = {controls.betweenGrids.at(i), controls.betweenGrids.at(i)->geometry()};
    for (QWidget *widget : controls.belowGrids)
        belowGrids_.append({widget, widget->geometry()});
}

void MatrixLayout::fit(QSize extra) const
{
    const int designedWidths = std::accumulate(grids_.begin(), grids_.end(), 0, [](int sum, const Placed &grid) {
        return sum + grid.designed.width();
    });
    // Each grid's share of the extra width; the last takes what rounding leaves.
    int shifted = 0;
    int shared = 0;
    for (std::size_t i = 0; i < grids_.size(); ++i) {
        const Placed &grid = grids_.at(i);
        // With designed widths of 100, 100 and 100 and 100 extra pixels, the shares are 33, 33 and
        // 34: the grids move right by 0, 33 and 66, and their widths come to exactly 400.
        const int share = i + 1 < grids_.size() ? extra.width() * grid.designed.width() / designedWidths
                                                : extra.width() - shared;
        shared += share;
        grid.widget->setGeometry(grid.designed.adjusted(shifted, 0, shifted + share, extra.height()));
        shifted += share;
        // What stands in the gap after this grid moves with its right edge.
        if (i < betweenGrids_.size())
            betweenGrids_.at(i).widget->setGeometry(betweenGrids_.at(i).designed.translated(shifted, 0));
    }
    for (const Placed &control : belowGrids_)
        control.widget->setGeometry(control.designed.translated(0, extra.height()));
}
