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

// The cells a clipboard holds, as text to paste. Where it holds an HTML table
// whose cells span others, that table; else its plain text: as `ascii` where
// the other program sent ASCII without a NUL as UTF-8 ("text/plain;charset=
// utf-8", as spreadsheets and browsers offer it), read as it lies rather than
// decoded into twice its size; else as `text`, from UTF-8, the platform's
// text, the HTML table, another encoding or the text of the HTML, in that
// order. Both empty when it holds nothing a grid can take. Each form is
// fetched once. Throws Exception for HTML past 512 KiB where only HTML
// is offered: it would take seconds to read.
struct Pastable
{
    QByteArray ascii;
    QString text;
};
[[nodiscard]] Pastable pastable(const QMimeData &data);

// The refusal of a block larger than a grid can grow to.
[[nodiscard]] Exception doesNotFit();

} // namespace ClipboardTable
