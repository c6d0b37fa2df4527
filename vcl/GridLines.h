#pragma once

class QColor;
class QStyle;
class QTableView;

// A grid's lines as our grids draw them: readable on any palette, and each
// the same whole number of device pixels wide at any scale.
namespace GridLines {

// The application's style, except for the lines' colour: where the cells are
// dark, the lines are drawn toward the text colour until they stand out.
// One for all grids, made with the first and gone with the application.
[[nodiscard]] QStyle *style();

// Draws the lines of the cells in view, over what the view has painted, where
// Qt puts them; the view itself draws none (Qt::NoPen) but keeps their room.
void draw(const QTableView &view, const QColor &colour);

} // namespace GridLines
