#pragma once

#include <QMimeData>
#include <QString>

// Cells on the clipboard as spreadsheets exchange them: tab-separated text
// beside an HTML table of the same cells.
namespace ClipboardTable {

// What Copy puts on the clipboard: the text at once, and the table made from
// it only when a program asks for one, so a copy that nobody pastes as a
// table costs no more than its text.
class Copied final : public QMimeData
{
public:
    explicit Copied(const QString &tabSeparated);

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString &type) const override;

protected:
    [[nodiscard]] QVariant retrieveData(const QString &type, QMetaType preferred) const override;

private:
    mutable QByteArray html_;
};

// The cells a clipboard holds, as text to paste: its plain text, else its
// HTML table (as tab-separated text), else its text in another encoding, else
// the text of its HTML. Empty when it holds nothing a grid can take. Throws
// Exception for HTML past 512 KiB, which would take seconds to read.
[[nodiscard]] QString pastable(const QMimeData &data);

// The clipboard's UTF-8 text as another program sent it ("text/plain;
// charset=utf-8", as spreadsheets offer it), when that is ASCII without a NUL
// (a block of numbers): read as it lies, it needs no decoding into twice its
// size, which Qt does for the clipboard's text. Empty where there is no such
// text; pastable() then tells what there is.
[[nodiscard]] QByteArray plainAscii(const QMimeData &data);

} // namespace ClipboardTable
