#include "app/ClipboardTable.h"

#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"

#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <limits>
#include <optional>

namespace ClipboardTable {

namespace {

const QString Html = QStringLiteral("text/html");
// Qt lays an HTML table out as a document, about a second for a megabyte:
// past this much the window would freeze for it.
constexpr qsizetype LargestHtml = qsizetype{512} * 1024;

QByteArray htmlOf(const CellBlock &block)
{
    // Spaces and tabs kept as they are, as cells hold them.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>");
    for (int row = 0; row < block.rows; ++row) {
        html += QLatin1String("<tr>");
        for (int column = 0; column < block.columns; ++column) {
            QString cell = block.cells.text(column, row).toHtmlEscaped();
            cell.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
            cell.replace(u'\n', QLatin1String("<br>"));
            cell.replace(u'\r', QLatin1String("<br>"));
            html += QLatin1String("<td style=\"white-space:pre\">") + cell + QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table></body></html>");
    return html.toUtf8();
}

QTextTable *firstTable(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            return table;
        if (QTextTable *inner = firstTable(child))
            return inner;
    }
    return nullptr;
}

// HTML's own whitespace, which means nothing around a cell's text.
[[nodiscard]] bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The table's cells as tab-separated text, each cell once where it spans several.
QString textOfTable(const QTextTable &table)
{
    CellBlock block{table.columns(), table.rows(), {}};
    block.cells.reserve(block.columns, block.rows);
    for (int row = 0; row < block.rows; ++row) {
        for (int column = 0; column < block.columns; ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            QTextCursor text = cell.firstCursorPosition();
            text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QString shown = text.selectedText();
            shown.replace(QChar::ParagraphSeparator, u'\n');
            shown.replace(QChar::LineSeparator, u'\n');
            qsizetype from = 0;
            qsizetype to = shown.size();
            while (from < to && isHtmlSpace(shown[from]))
                ++from;
            while (to > from && isHtmlSpace(shown[to - 1]))
                --to;
            block.cells.setText(column, row, QStringView(shown).sliced(from, to - from));
        }
    }
    return QString::fromUtf8(DelimitedText::write(block.cells, block.area(), '\t', "\n"));
}

} // namespace

Copied::Copied(const QString &tabSeparated)
{
    setText(tabSeparated);
}

QStringList Copied::formats() const
{
    return QMimeData::formats() << Html;
}

bool Copied::hasFormat(const QString &type) const
{
    return type == Html || QMimeData::hasFormat(type);
}

QVariant Copied::retrieveData(const QString &type, QMetaType preferred) const
{
    if (type != Html)
        return QMimeData::retrieveData(type, preferred);
    if (html_.isNull()) {
        constexpr int unlimited = std::numeric_limits<int>::max();
        html_ = htmlOf(DelimitedText::parse(text(), u'\t', unlimited, unlimited).block);
    }
    if (preferred.id() == QMetaType::QString)
        return QString::fromUtf8(html_);
    return html_;
}

namespace {

// A table whose cells span others lays out what its plain text cannot: a
// browser drops the merged cells from the text, and the rows come out short.
[[nodiscard]] bool spansCells(const QString &html)
{
    return html.contains(QLatin1String("colspan"), Qt::CaseInsensitive)
           || html.contains(QLatin1String("rowspan"), Qt::CaseInsensitive);
}

// Qt's HTML reader takes a narrow no-break or thin space for whitespace and
// makes it a plain space; a no-break space it keeps. Between groups of digits
// ("1&#8239;234", as pages and Russian-locale spreadsheets group them) they
// mean the same, so they are read as the one it keeps.
QString withGroupSpacesKept(QString html)
{
    for (const QLatin1StringView entity : {QLatin1StringView("&#8239;"), QLatin1StringView("&#x202f;"),
                                           QLatin1StringView("&#8201;"), QLatin1StringView("&#x2009;"),
                                           QLatin1StringView("&thinsp;")})
        html.replace(entity, QLatin1StringView("&nbsp;"), Qt::CaseInsensitive);
    html.replace(QChar(0x202F), QChar::Nbsp);
    html.replace(QChar(0x2009), QChar::Nbsp);
    return html;
}

void refuseLarge(const QString &html)
{
    if (html.size() > LargestHtml)
        throw Exception(QStringLiteral("В буфере обмена таблица только в виде HTML, и она слишком велика (больше "
                                       "%1 КиБ): скопируйте её как текст")
                            .arg(LargestHtml / 1024));
}

// The table of an HTML text, if it holds one, as tab-separated text.
std::optional<QString> tableIn(const QString &html)
{
    QTextDocument document;
    document.setHtml(withGroupSpacesKept(html));
    if (const QTextTable *table = firstTable(document.rootFrame()))
        return textOfTable(*table);
    return std::nullopt;
}

// The clipboard's plain text. Asked for by a type that names its encoding,
// Qt hands the bytes over as they came; spreadsheets, browsers and GTK
// programs offer it. Fetched once: from another program, each fetch goes
// over the X server.
Pastable plainText(const QMimeData &data)
{
    QByteArray utf8 = data.data(QStringLiteral("text/plain;charset=utf-8"));
    if (utf8.endsWith('\0'))
        utf8.chop(1);
    if (!utf8.isEmpty()) {
        if (DelimitedText::isPlainAscii(utf8))
            return {utf8, {}};
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(utf8);
        if (!decoder.hasError())
            return {{}, text};
    }
    return {{}, data.hasText() ? data.text() : QString()};
}

// Text in an encoding the clipboard names, such as UTF-16.
QString encodedText(const QMimeData &data)
{
    const QLatin1StringView plain("text/plain;charset=");
    for (const QString &type : data.formats()) {
        if (!type.startsWith(plain, Qt::CaseInsensitive))
            continue;
        QStringDecoder decoder(QStringView(type).sliced(plain.size()).toString().toLatin1().constData());
        if (!decoder.isValid())
            continue;
        QString text = decoder(data.data(type));
        if (!decoder.hasError() && !text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

Pastable pastable(const QMimeData &data)
{
    const QString html = data.hasHtml() ? data.html() : QString();
    // Merged cells: the table, not the text, says where each value stands.
    if (spansCells(html) && html.size() <= LargestHtml) {
        if (auto table = tableIn(html))
            return {{}, *table};
    }
    if (Pastable text = plainText(data); !text.ascii.isEmpty() || !text.text.isEmpty())
        return text;
    if (!html.isEmpty()) {
        refuseLarge(html);
        if (auto table = tableIn(html))
            return {{}, *table};
    }
    if (QString text = encodedText(data); !text.isEmpty())
        return {{}, text};
    if (html.isEmpty())
        return {};
    QTextDocument document;
    document.setHtml(html);
    return {{}, document.toPlainText()};
}

} // namespace ClipboardTable
