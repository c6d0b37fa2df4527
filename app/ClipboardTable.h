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

} // namespace ClipboardTable
