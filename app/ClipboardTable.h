#pragma once

#include "rtl/CellStore.h"
#include "rtl/Exceptions.h"

#include <QMimeData>
#include <QRect>
#include <QString>

#include <optional>

// Cells on the clipboard as spreadsheets exchange them: tab-separated text,
// and an HTML table of the same cells where that reads back the same.
namespace ClipboardTable {

// What Copy puts on the clipboard: the text at once; beside it, for a block
// that spreadsheets read back from HTML cell for cell (integers and empty
// cells, at most 256 columns and 64 Ki cells), a table made only when a
// program asks for one, so a copy that nobody pastes as a table costs no more
// than its text.
class Copied final : public QMimeData
{
public:
    Copied(const CellStore &cells, QRect area);

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString &type) const override;

protected:
    [[nodiscard]] QVariant retrieveData(const QString &type, QMetaType preferred) const override;

private:
    std::optional<CellBlock> table_;
    mutable QByteArray html_;
};

// The cells a clipboard holds, to paste. Its plain text first, which every
// program makes at once: as `ascii` where the other program sent ASCII
// without a NUL as UTF-8 ("text/plain;charset=utf-8", as spreadsheets and
// browsers offer it), read as it lies rather than decoded into twice its
// size; else as `utf16`, decoded from UTF-8 or the platform's text. Beside a text of a
// few cells, the HTML offered with it, if any, as `table`: a browser's text
// drops empty and merged cells and breaks lines inside a cell, and a
// spreadsheet's shows a number rounded, where its table lays out and holds
// them as they are. A large text goes without the HTML, which a spreadsheet
// makes slowly and much larger; from the system clipboard, an HTML that does
// not come within a second is not waited for. Without a text: the HTML table, text in
// another encoding, or what the HTML shows, in that order. All empty when
// it holds nothing a grid can take. Each form is fetched once. Throws
// Exception for HTML past 512 KiB, or unreadable, where only HTML is offered.
struct Pastable
{
    QByteArray ascii;
    QString utf16;
    std::optional<CellBlock> table;

    [[nodiscard]] bool isEmpty() const { return ascii.isEmpty() && utf16.isEmpty() && !table; }
};
enum class Origin
{
    Data, // a drop, or data in hand
    SystemClipboard, // what the system clipboard holds now
};
[[nodiscard]] Pastable pastable(const QMimeData &data, Origin origin = Origin::Data);

// The refusal of a block larger than a grid can grow to.
[[nodiscard]] Exception doesNotFit();

} // namespace ClipboardTable
