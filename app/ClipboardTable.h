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

} // namespace ClipboardTable
