#pragma once

#include "rtl/CellStore.h"
#include "rtl/Exceptions.h"
#include "rtl/SheetBlock.h"

#include <QMimeData>
#include <QRect>
#include <QString>

#include <optional>

class ClipboardOffer;

// Cells on the clipboard: what a copy offers, and which of the forms
// another program offers a paste reads. One rule, whatever the size:
//   - Calc's and gnumeric's own formats, which hold each cell's true value,
//     which rows and columns are hidden and which cells a merge covers;
//   - else an HTML table, as a browser shows it, where the text beside it
//     holds the same cells (it drops empty cells and breaks lines in a
//     cell, and a merged cell's place): a table that shows other values is
//     refused, naming the first cell, rather than trusted;
//   - else the text. Ctrl+Shift+V reads the text alone.
namespace ClipboardTable {

// What Copy puts on the clipboard: the text at once; beside it, for a block
// that spreadsheets read back from HTML cell for cell (integers and empty
// cells, at most 256 columns and 64 Ki cells), a table made only when a
// program asks for one, so a copy that nobody pastes as a table costs no more
// than its text. The window pastes its own copy back from the cells it kept.
class Copied final : public QMimeData
{
public:
    Copied(const CellStore &cells, QRect area);

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString &type) const override;
    [[nodiscard]] const CellBlock &cells() const { return cells_; }

protected:
    [[nodiscard]] QVariant retrieveData(const QString &type, QMetaType preferred) const override;

private:
    CellBlock cells_;
    bool asHtml_ = false;
    mutable QByteArray html_;
};

// The cells a clipboard holds, to paste, in one of three forms: a text to
// read as delimited text (as `ascii` where it is nothing else, read as it
// lies rather than decoded into twice its size; else as `utf16`); another
// program's table, whose numbers are read as shown; or cells that land as
// they are (a spreadsheet's, by its rule, or this window's own copy).
struct Pastable
{
    QByteArray ascii{};
    QString utf16{};
    std::optional<CellBlock> table{};
    std::optional<CellBlock> cells{};
    // What a spreadsheet hid in the block, left out.
    int hiddenRows = 0;
    int hiddenColumns = 0;

    [[nodiscard]] bool isEmpty() const { return ascii.isEmpty() && utf16.isEmpty() && !table && !cells; }
};

enum class Reading
{
    Faithful, // the form that holds the cells as the other program does
    TextOnly,
};

// The offer read by the rule above, on whichever thread the offer may be
// read on. Throws Exception for what cannot be pasted, saying why, and
// ClipboardOffer::Cancelled where `progress` was cancelled.
[[nodiscard]] Pastable pastable(ClipboardOffer &offer, Reading reading, SheetProgress &progress);
// Data in hand (a drop, or the toolkit's clipboard), read at once.
[[nodiscard]] Pastable pastable(const QMimeData &data, Reading reading = Reading::Faithful);

// The refusal of a block larger than a grid can grow to.
[[nodiscard]] Exception doesNotFit();

} // namespace ClipboardTable
