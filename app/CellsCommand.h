#pragma once

#include "app/MatrixWindow.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QUndoCommand>

// One user action in an addend grid: the cells it writes and, where they lie
// beyond the grids' size, the growth of all three grids and of the counts.
// Undo puts back every text, and the size and counts as well unless something
// else has resized the grids since.
class CellsCommand final : public QUndoCommand
{
public:
    struct Cell
    {
        int column = 0;
        int row = 0;
        QString text;
    };

    CellsCommand(const QString &name, const MatrixWindow &window, TStringGrid *grid, QList<Cell> cells);

    void redo() override;
    void undo() override;

private:
    void resize(QSize size) const;
    void write(const QList<Cell> &cells) const;

    MatrixWindow window_;
    TStringGrid *grid_;
    QList<Cell> after_;
    QList<Cell> before_;
    QSize sizeBefore_;
    QSize sizeAfter_;
    QString columnsBefore_;
    QString rowsBefore_;
};
