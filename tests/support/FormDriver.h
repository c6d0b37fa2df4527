#pragma once

#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QList>
#include <QPoint>
#include <QStringList>

class QMimeData;

using Texts = QList<QStringList>; // rows of cell texts, as a grid shows them

// Works the matrix-sum window as a user does: types into the count fields and
// the grids' cells, ticks the boxes, presses "Расчет", reads the grids.
class FormDriver
{
public:
    // Shows the form and waits until it is the active window, as when a user starts the program.
    [[nodiscard]] bool open(QWidget *form);

    template <class Widget>
    [[nodiscard]] Widget *control(const char *name) const
    {
        auto *widget = form_->findChild<Widget *>(QLatin1String(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    [[nodiscard]] TStringGrid *grid(int number) const;

    // Each key goes to `widget`, or to whatever has the focus by then; keys
    // outside ASCII arrive as text, as from a Russian keyboard layout.
    static void typeKeys(QWidget *widget, const QString &text);
    // Selects all of the field's text and types over it.
    static void setText(TEdit *edit, const QString &text);
    void enterCounts(const QString &columns, const QString &rows) const;
    // Clicks the boxes that are not as wanted.
    void tick(bool randomFill, bool manualEntry) const;
    // Clicks the cell, types the text (or clears the cell) and presses Return.
    static void typeIntoCell(TStringGrid *grid, int column, int row, const QString &text);
    void typeMatrix(TStringGrid *grid, const Texts &texts) const;
    // Clicks the block's first cell and shift-clicks its last, as a user selects.
    static void selectBlock(TStringGrid *grid, QRect block);
    // Drags the data (taken over) onto the cell and drops it there, as a mouse
    // does; whether the grid took it.
    [[nodiscard]] static bool drop(TStringGrid *grid, QMimeData *data, QPoint cell);
    void calculate() const;
    // What the window last told a screen reader of its own accord, if it is still telling it.
    [[nodiscard]] QString said() const { return saidBy(grid(3)); }
    // The same of what a grid said of itself.
    [[nodiscard]] static QString saidBy(const TStringGrid *grid);

    [[nodiscard]] static Texts shown(const TStringGrid *grid);
    [[nodiscard]] static QSize size(const TStringGrid *grid) { return {grid->ColCount(), grid->RowCount()}; }

private:
    QWidget *form_ = nullptr;
};
