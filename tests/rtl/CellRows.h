/*
 * Turns a CellBlock into rows of strings and back, so tests can state cells as nested lists and
 * compare them with ==. rowsOf gives each row the block's full width.
 */
#pragma once

#include "rtl/CellStore.h"

#include <QList>
#include <QStringList>

// A block's cells as rows of texts, and back: what the tests write and compare.
using Rows = QList<QStringList>;

inline Rows rowsOf(const CellBlock &block)
{
    Rows rows;
    for (int row = 0; row < block.rows; ++row) {
        QStringList texts;
        for (int column = 0; column < block.columns; ++column)
            texts << block.cells.text(column, row);
        rows << texts;
    }
    return rows;
}

inline CellBlock blockOf(const Rows &rows)
{
    CellBlock block{0, static_cast<int>(rows.size()), {}};
    for (int row = 0; row < block.rows; ++row) {
        const QStringList &texts = rows.at(row);
        // Rows may be ragged: {{"1"}, {"2", "3"}} makes 2 columns, and the unwritten cell reads
        // back empty.
        block.columns = std::max(block.columns, static_cast<int>(texts.size()));
        for (int column = 0; column < texts.size(); ++column)
            block.cells.setText(column, row, texts.at(column));
    }
    return block;
}
