#include "app/ClipboardEditing.h"

#include "app/ClipboardOffer.h"
#include "app/ClipboardTable.h"
#include "app/PasteProgress.h"
#include "app/WindowHistory.h"
#include "rtl/DelimitedText.h"
#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"
#include "rtl/RussianCounts.h"
#include "vcl/HeldKeys.h"
#include "vcl/TStringGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QToolTip>

#include <numeric>
#include <type_traits>

namespace {

// A block of `size` with the same text in every cell, kept once.
CellBlock filled(QSize size, const QString &text)
{
    CellBlock block{size.width(), size.height(), {}};
    block.cells.fill(block.area(), text);
    return block;
}

// A single value fills the whole selection.
CellBlock spreadSingle(CellBlock block, QRect selection)
{
    if (block.columns == 1 && block.rows == 1)
        return filled(selection.size(), block.cells.text(0, 0));
    return block;
}

// No-break spaces at a cell's ends show as nothing there: taken away, as
// from a table's cells.
void trimNoBreakSpaces(CellBlock &block)
{
    const auto noBreak = [](QChar c) { return c.unicode() == 0x00A0 || c.unicode() == 0x202F; };
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            if (block.cells.plainNumber(column, row) || block.cells.isEmpty(column, row))
                continue;
            const QString text = block.cells.text(column, row);
            QStringView kept(text);
            while (!kept.isEmpty() && noBreak(kept.front()))
                kept = kept.sliced(1);
            while (!kept.isEmpty() && noBreak(kept.back()))
                kept.chop(1);
            if (kept.size() != text.size())
                block.cells.setText(column, row, kept);
        }
    }
}

// A text to paste as the block it reads as.
template <class View>
CellBlock blockToPaste(View text, QRect selection)
{
    BlockRead parsed = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'), MaxCount - selection.top(),
                                            MaxCount - selection.left());
    if (parsed.tooLarge)
        throw ClipboardTable::doesNotFit();
    // ASCII holds none of those forms: a million plain numbers are not looked at again.
    if constexpr (std::is_same_v<View, QStringView>) {
        if (text.contains(QChar(0x00A0)) || text.contains(QChar(0x202F)))
            trimNoBreakSpaces(parsed.block);
        if (DisplayedNumber::holdsDisplayedForms(text))
            DisplayedNumber::convertIntegers(parsed.block);
    }
    return spreadSingle(std::move(parsed.block), selection);
}

// Cells that land as they are: a spreadsheet's by its rule, or our own copy.
CellBlock cellsToPaste(const CellBlock &cells, QRect selection)
{
    if (cells.rows > MaxCount - selection.top() || cells.columns > MaxCount - selection.left())
        throw ClipboardTable::doesNotFit();
    return spreadSingle(cells, selection);
}

// What a spreadsheet hid and the paste left out, in words.
QString hiddenLeftOut(const ClipboardTable::Pastable &offered)
{
    QStringList told;
    if (offered.hiddenRows > 0)
        told << QStringLiteral("скрытые строки не вставлены: %1").arg(offered.hiddenRows);
    if (offered.hiddenColumns > 0)
        told << QStringLiteral("скрытые столбцы не вставлены: %1").arg(offered.hiddenColumns);
    return told.join(QStringLiteral(", "));
}

// A table as another program laid it out, its numbers read as shown.
CellBlock tableToPaste(const CellBlock &table, QRect selection)
{
    CellBlock block = cellsToPaste(table, selection);
    DisplayedNumber::convertIntegers(block);
    return block;
}

Exception nothingToPaste()
{
    return Exception(QStringLiteral("В буфере обмена нет ничего, что можно вставить в матрицу"));
}

// Cells as a screen reader names them: "строка 1, столбец 2", "строки 1–2, столбцы 1–3".
QString spokenArea(QRect area)
{
    const auto span = [](int first, int last, const QString &one, const QString &many) {
        return first == last ? QStringLiteral("%1 %2").arg(one).arg(first + 1)
                             : QStringLiteral("%1 %2–%3").arg(many).arg(first + 1).arg(last + 1);
    };
    return span(area.top(), area.bottom(), QStringLiteral("строка"), QStringLiteral("строки")) + QStringLiteral(", ")
           + span(area.left(), area.right(), QStringLiteral("столбец"), QStringLiteral("столбцы"));
}

} // namespace

// No NUL, by which Open tells a file that is no text, and no half of a
// character, which UTF-8 cannot hold.
void checkStorable(const QString &text)
{
    // One branch-free look for a NUL or any surrogate, which the compiler
    // runs over many characters at once: a pasted million cells need no more.
    const unsigned suspect = std::accumulate(text.begin(), text.end(), 0U, [](unsigned found, QChar c) {
        return found | static_cast<unsigned>(c.unicode() == 0) | static_cast<unsigned>((c.unicode() & 0xF800U) == 0xD800U);
    });
    if (suspect == 0)
        return;
    if (text.contains(QChar::Null) || !text.isValidUtf16())
        throw Exception(QStringLiteral("В тексте есть нулевой символ (NUL) или неполный символ: ячейка такой текст "
                                       "не хранит"));
}

ClipboardEditing::ClipboardEditing(const MatrixWindow &window, WindowHistory *history)
    : window_(window)
    , history_(history)
{
}

// Tab-separated lines, every one ended, as spreadsheets put them on the
// clipboard: a block whose last row is empty keeps that row. Beside them, for
// spreadsheets, the same cells as an HTML table.
void ClipboardEditing::copy(const TStringGrid *grid)
{
    const QRect selection = grid->Selection();
    if (!selection.isNull())
        QGuiApplication::clipboard()->setMimeData(new ClipboardTable::Copied(grid->cellStore(), selection));
}

void ClipboardEditing::paste(TStringGrid *grid, ClipboardTable::Reading reading)
{
    const QRect selection = grid->Selection();
    QClipboard *clipboard = QGuiApplication::clipboard();
    std::optional<ClipboardTable::Pastable> offered;
    // Keys pressed while the copy comes act once it is in; a refused one drops them.
    HeldKeys held(grid->window());
    // Another program's copy is fetched by our own rules where we can; our
    // own, and any elsewhere, comes through the toolkit.
    try {
        if (!clipboard->ownsClipboard())
            offered = PasteProgress::fetch(grid->window(), reading);
    } catch (const ClipboardOffer::Cancelled &) {
        window_.say(QStringLiteral("Вставка отменена"));
        held.release();
        return;
    }
    if (!offered) {
        const QMimeData *data = clipboard->mimeData();
        offered = data != nullptr ? ClipboardTable::pastable(*data, reading) : ClipboardTable::Pastable();
    }
    if (offered->isEmpty())
        throw nothingToPaste();
    pasteInto(grid, selection, *offered);
    held.release();
}

void ClipboardEditing::pasteInto(TStringGrid *grid, QRect selection, const ClipboardTable::Pastable &offered)
{
    if (selection.isNull() || offered.isEmpty())
        return;
    CellBlock block;
    if (offered.cells) {
        block = cellsToPaste(*offered.cells, selection);
    } else if (offered.table) {
        block = tableToPaste(*offered.table, selection);
    } else if (!offered.ascii.isEmpty()) {
        // ASCII holds no NUL and no half of a character: nothing to check.
        block = blockToPaste(QLatin1StringView(offered.ascii), selection);
    } else {
        checkStorable(offered.utf16);
        block = blockToPaste(QStringView(offered.utf16), selection);
    }
    // A text of nothing but a separator line holds no cell.
    if (block.columns == 0 || block.rows == 0)
        throw nothingToPaste();
    pasteInto(grid, selection, block, hiddenLeftOut(offered));
}

// A block goes in at the selection's top-left cell and grows the matrices to
// fit. Where it went, and a new size, are heard: nothing else tells them.
void ClipboardEditing::pasteInto(TStringGrid *grid, QRect selection, const CellBlock &block, const QString &leftOut)
{
    const QRect area = block.area(selection.topLeft());
    const QSize size(grid->ColCount(), grid->RowCount());
    const QSize needed = size.expandedTo(QSize(area.right() + 1, area.bottom() + 1));
    history_->record(QStringLiteral("вставка\nвставку"), [&] {
        if (needed != size)
            window_.showSize(needed);
        grid->setBlock(area.topLeft(), block);
    });
    QString told = grid->accessibleName() + QStringLiteral(": вставлено, ") + spokenArea(area);
    if (needed != size)
        told += QStringLiteral("; теперь ") + matrixSize(needed.width(), needed.height());
    if (!leftOut.isEmpty()) {
        told += QStringLiteral("; ") + leftOut;
        // Nothing else on the grid shows that rows or columns are missing.
        QToolTip::showText(grid->viewport()->mapToGlobal(grid->visualRect(grid->currentIndex()).bottomLeft()),
                           leftOut, grid);
    }
    window_.say(told);
}

void ClipboardEditing::erase(TStringGrid *grid, const QString &name, const QString &done)
{
    const QRect area = grid->Selection();
    if (area.isNull())
        return;
    history_->record(name, [&] { grid->setBlock(area.topLeft(), CellBlock{area.width(), area.height(), {}}); });
    window_.say(grid->accessibleName() + QStringLiteral(": ") + done + QStringLiteral(", ") + spokenArea(area));
}

void ClipboardEditing::cut(TStringGrid *grid)
{
    copy(grid);
    erase(grid, QStringLiteral("вырезание"), QStringLiteral("вырезано"));
}

void ClipboardEditing::drop(TStringGrid *grid, QPoint cell, const ClipboardTable::Pastable &offered)
{
    pasteInto(grid, QRect(cell, QSize(1, 1)), offered);
}

