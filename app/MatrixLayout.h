#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <array>

class QWidget;

// Where the window's controls go at any size at least the one it opened at.
// At that size each sits exactly where the window description put it. Room
// beyond it goes to the matrices: the three grids share the extra width in
// proportion to their designed widths and take all the extra height; the "+"
// and the button keep their places in the gaps between the grids; everything
// below the grids keeps its distance to them.
class MatrixLayout
{
public:
    struct Controls
    {
        std::array<QWidget *, 3> grids{};
        std::array<QWidget *, 2> betweenGrids{}; // the "+" after the first grid, the button after the second
        QList<QWidget *> belowGrids;
    };

    // Remembers the designed geometry of every control.
    explicit MatrixLayout(const Controls &controls);

    void fit(QSize extra) const;

private:
    struct Placed
    {
        QWidget *widget = nullptr;
        QRect designed;
    };

    std::array<Placed, 3> grids_;
    std::array<Placed, 2> betweenGrids_;
    QList<Placed> belowGrids_;
};
