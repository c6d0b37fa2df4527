#include "vcl/GridLines.h"

#include "vcl/ReadableColour.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOption>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// The style's grid lines, except where they would vanish into dark cells (a
// dark desktop palette, on which Fusion draws them barely off the cells'
// colour): there they are drawn toward the text colour until they stand out
// at 3 : 1, as WCAG asks of what a user must see. On a light palette the
// designed silver lines stay.
class GridLineStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        const int styled = QProxyStyle::styleHint(hint, option, widget, returned);
        if (hint != SH_Table_GridLineColor || option == nullptr)
            return styled;
        const QColor cells = option->palette.color(QPalette::Base);
        if (cells.lightnessF() >= 0.5)
            return styled;
        const QColor line = readableOn(QColor::fromRgba(static_cast<QRgb>(styled)), cells,
                                       option->palette.color(QPalette::Text));
        return static_cast<int>(line.rgba());
    }
};

// The device pixel a logical coordinate falls on, as the raster engine rounds
// the cells' own fills: grid lines start there too.
int devicePixel(int logical, qreal ratio)
{
    return static_cast<int>(std::lround(logical * ratio));
}

// One logical pixel in whole device pixels.
int lineThickness(qreal ratio)
{
    return std::max(1, qRound(ratio));
}

// Where the grid line after a column or row lies.
int lineAfterColumn(const QTableView &view, int column)
{
    return view.columnViewportPosition(column) + view.columnWidth(column) - 1;
}

int lineAfterRow(const QTableView &view, int row)
{
    return view.rowViewportPosition(row) + view.rowHeight(row) - 1;
}

// A line's room can be a device pixel wider than the line. In a selected cell
// that pixel would show the background, like a second, white line: it takes
// the selection's colour.
void fillSelectedSeams(const QTableView &view, QPainter &painter, QRect cells)
{
    const qreal ratio = view.viewport()->devicePixelRatioF();
    const int thickness = lineThickness(ratio);
    const QPalette::ColorGroup group = !view.isEnabled()       ? QPalette::Disabled
                                       : view.isActiveWindow() ? QPalette::Active
                                                               : QPalette::Inactive;
    const QBrush selected = view.palette().brush(group, QPalette::Highlight);
    for (const QItemSelectionRange &range : view.selectionModel()->selection()) {
        const QRect block = QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom())) & cells;
        for (int column = block.left(); column <= block.right(); ++column) {
            for (int row = block.top(); row <= block.bottom(); ++row) {
                const int x = view.columnViewportPosition(column);
                const int y = view.rowViewportPosition(row);
                const QRect drawn(QPoint(devicePixel(x, ratio), devicePixel(y, ratio)),
                                  QPoint(devicePixel(lineAfterColumn(view, column), ratio) - 1,
                                         devicePixel(lineAfterRow(view, row), ratio) - 1));
                // From the end of the lines before the cell, if any.
                const QPoint from(column > 0 ? devicePixel(x - 1, ratio) + thickness : drawn.left(),
                                  row > 0 ? devicePixel(y - 1, ratio) + thickness : drawn.top());
                for (const QRect &seam : QRegion(QRect(from, drawn.bottomRight())).subtracted(drawn))
                    painter.fillRect(seam, selected);
            }
        }
    }
}

} // namespace

QStyle *GridLines::style()
{
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new GridLineStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

// Qt draws grid lines one logical pixel wide, which at a scale such as 1.25
// falls on one device pixel here and two there.
void GridLines::draw(const QTableView &view, const QColor &colour)
{
    if (!view.showGrid())
        return;
    QWidget *viewport = view.viewport();
    const QRect shown = viewport->rect();
    const auto last = [](int at, int count) { return at >= 0 ? at : count - 1; };
    // The cells in view, as (column, row) from the first to the last.
    const QRect cells(QPoint(std::max(view.columnAt(0), 0), std::max(view.rowAt(0), 0)),
                      QPoint(last(view.columnAt(shown.right()), view.model()->columnCount()),
                             last(view.rowAt(shown.bottom()), view.model()->rowCount())));
    // Lines stop where the cells do.
    const int right = std::min(view.columnViewportPosition(cells.right()) + view.columnWidth(cells.right()),
                               shown.width());
    const int bottom = std::min(view.rowViewportPosition(cells.bottom()) + view.rowHeight(cells.bottom()),
                                shown.height());

    QPainter painter(viewport);
    // In device pixels from here on.
    const qreal ratio = viewport->devicePixelRatioF();
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    fillSelectedSeams(view, painter, cells);

    const int thickness = lineThickness(ratio);
    for (int column = cells.left(); column <= cells.right(); ++column)
        painter.fillRect(QRect(devicePixel(lineAfterColumn(view, column), ratio), 0, thickness,
                               devicePixel(bottom, ratio)),
                         colour);
    for (int row = cells.top(); row <= cells.bottom(); ++row)
        painter.fillRect(QRect(0, devicePixel(lineAfterRow(view, row), ratio), devicePixel(right, ratio), thickness),
                         colour);
}
