#include "app/ClipboardEditing.h"

#include "app/ClipboardTable.h"
#include "app/WindowHistory.h"
#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "rtl/RussianCounts.h"
#include "vcl/TStringGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

// Numbers as another program displayed them ("−5", "1 234" with a no-break
// space) become the plain numbers they show; any other text stays as it came.
void readDisplayedIntegers(CellBlock &block)
{
    for (int column = 0; column < block.columns; ++column) {
        for (int row = 0; row < block.rows; ++row) {
            if (block.cells.number(column, row) || block.cells.isEmpty(column, row))
                continue;
            if (const auto value = displayedInteger(block.cells.text(column, row)))
                block.cells.setNumber(column, row, *value);
        }
    }
}

// A text to paste as the block it reads as; a single value fills the whole selection.
template <class View>
CellBlock blockToPaste(View text, QRect selection)
{
    DelimitedText::Parsed parsed = DelimitedText::parse(text, DelimitedText::detect(text, u'\t'),
                                                        MaxCount - selection.top(), MaxCount - selection.left());
    if (parsed.tooLarge)
        throw ClipboardTable::doesNotFit();
    // ASCII holds none of those forms: a million plain numbers are not looked at again.
    if constexpr (std::is_same_v<View, QStringView>) {
        if (holdsDisplayedForms(text))
            readDisplayedIntegers(parsed.block);
    }
    if (parsed.block.columns == 1 && parsed.block.rows == 1)
        return filled(selection.size(), parsed.block.cells.text(0, 0));
    return std::move(parsed.block);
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

// Only a clipboard of nothing but HTML is refused, and a drop of text has its text.
QString ClipboardEditing::droppedText(const QMimeData &data)
{
    try {
        const ClipboardTable::Pastable offered = ClipboardTable::pastable(data);
        return offered.ascii.isEmpty() ? offered.text : QString::fromLatin1(offered.ascii);
    } catch (const Exception &) {
        return data.text();
    }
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

void ClipboardEditing::paste(TStringGrid *grid)
{
    const QRect selection = grid->Selection();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const ClipboardTable::Pastable offered = data != nullptr ? ClipboardTable::pastable(*data) : ClipboardTable::Pastable();
    // ASCII holds no NUL and no half of a character: nothing to check.
    if (!offered.ascii.isEmpty()) {
        if (!selection.isNull())
            pasteInto(grid, selection, blockToPaste(QLatin1StringView(offered.ascii), selection));
        return;
    }
    if (offered.text.isEmpty())
        throw Exception(QStringLiteral("В буфере обмена нет ничего, что можно вставить в матрицу"));
    pasteInto(grid, selection, offered.text);
}

void ClipboardEditing::pasteInto(TStringGrid *grid, QRect selection, const QString &text)
{
    if (selection.isNull() || text.isEmpty())
        return;
    checkStorable(text);
    pasteInto(grid, selection, blockToPaste(QStringView(text), selection));
}

// A block goes in at the selection's top-left cell and grows the matrices to
// fit. Where it went, and a new size, are heard: nothing else tells them.
void ClipboardEditing::pasteInto(TStringGrid *grid, QRect selection, const CellBlock &block)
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

void ClipboardEditing::drop(TStringGrid *grid, QPoint cell, const QString &text)
{
    pasteInto(grid, QRect(cell, QSize(1, 1)), text);
}

