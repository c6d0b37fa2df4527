#include "app/ClipboardTable.h"

#include "rtl/DelimitedText.h"
#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"

#include "app/MatrixWindow.h"
#include "rtl/HtmlTable.h"
#include "vcl/ClipboardFetch.h"

#include <QStringDecoder>

#include <chrono>

#include <algorithm>
#include <optional>
#include <utility>

namespace ClipboardTable {

namespace {

const QString Html = QStringLiteral("text/html");
// Read in about 40 ms into a tree of about 20 MB; an HTML table any larger
// would hold the window for longer than a moment.
constexpr qsizetype LargestHtml = qsizetype{512} * 1024;
// How long a table beside a text may take to come from another program.
// Browsers and spreadsheets hand one of a few thousand cells over in a
// fraction of this; past it, the paste goes on with the text.
constexpr std::chrono::milliseconds HtmlDeadline{1000};

// Columns past this are dropped by gnumeric's HTML import without a word.
constexpr int WidestHtml = 256;
// At most a few tens of milliseconds to write when a program asks.
constexpr qsizetype MostHtmlCells = qsizetype{64} * 1024;
// Digits a spreadsheet's number (a double) holds exactly.
constexpr qsizetype MostExactDigits = 15;

// A cell a spreadsheet reads from HTML as the same thing it reads from the
// text: empty, or an integer written the one way ("7", not "007", "+7", "-0",
// " 7" or "1e3", which a spreadsheet's HTML import turns into another text).
[[nodiscard]] bool readsAlikeAsHtml(const CellStore &cells, int column, int row)
{
    if (cells.isEmpty(column, row) || cells.plainNumber(column, row))
        return true;
    const QString text = cells.text(column, row);
    const DisplayedNumber::Reading reading = DisplayedNumber::read(text);
    const QStringView digits = QStringView(text).sliced(text.startsWith(u'-') ? 1 : 0);
    return reading.kind == DisplayedNumber::Kind::Integer && reading.canonical == text
           && digits.size() <= MostExactDigits && !digits.startsWith(u'0');
}

[[nodiscard]] bool readsAlikeAsHtml(const CellStore &cells, QRect area)
{
    if (area.width() > WidestHtml || qsizetype{area.width()} * area.height() > MostHtmlCells)
        return false;
    for (int column = area.left(); column <= area.right(); ++column)
        for (int row = area.top(); row <= area.bottom(); ++row)
            if (!readsAlikeAsHtml(cells, column, row))
                return false;
    return true;
}

QByteArray htmlOf(const CellBlock &block)
{
    QByteArray html("<html><head><meta charset=\"utf-8\"></head><body><table>");
    for (int row = 0; row < block.rows; ++row) {
        html += "<tr>";
        for (int column = 0; column < block.columns; ++column)
            html += "<td>" + block.cells.text(column, row).toLatin1() + "</td>";
        html += "</tr>";
    }
    html += "</table></body></html>";
    return html;
}

} // namespace

Copied::Copied(const CellStore &cells, QRect area)
{
    setText(QString::fromUtf8(DelimitedText::write(cells, area, '\t', "\n")));
    if (readsAlikeAsHtml(cells, area))
        table_ = cells.copy(area);
}

QStringList Copied::formats() const
{
    QStringList formats = QMimeData::formats();
    if (table_)
        formats << Html;
    return formats;
}

bool Copied::hasFormat(const QString &type) const
{
    return (table_ && type == Html) || QMimeData::hasFormat(type);
}

QVariant Copied::retrieveData(const QString &type, QMetaType preferred) const
{
    if (type != Html || !table_)
        return QMimeData::retrieveData(type, preferred);
    if (html_.isNull())
        html_ = htmlOf(*table_);
    if (preferred.id() == QMetaType::QString)
        return QString::fromUtf8(html_);
    return html_;
}

namespace {

void refuseLarge(const QByteArray &html)
{
    if (html.size() > LargestHtml)
        throw Exception(QStringLiteral("В буфере обмена таблица только в виде HTML, и она слишком велика (больше "
                                       "%1 КиБ): скопируйте её как текст")
                            .arg(LargestHtml / 1024));
}

// HTML in UTF-8; a trailing NUL, which some programs end their data with,
// is no part of it.
QByteArray utf8Html(const QString &html)
{
    QByteArray utf8 = html.toUtf8();
    if (utf8.endsWith('\0'))
        utf8.chop(1);
    return utf8;
}

// The HTML offered, in UTF-8 whatever encoding it came in.
QByteArray offeredHtml(const QMimeData &data)
{
    return utf8Html(data.html());
}

// The HTML beside a text. From the system clipboard it is asked for within
// the deadline where the platform lets us; otherwise as the data hands it
// over (from another program on X11, that may take Qt's five seconds).
QByteArray htmlBeside(const QMimeData &data, Origin origin)
{
    if (origin == Origin::SystemClipboard) {
        // Decoded as its byte-order mark or its meta tag says, else as UTF-8.
        if (const auto fetched = ClipboardFetch::within("text/html", HtmlDeadline, LargestHtml + 1))
            return utf8Html(QStringDecoder::decoderForHtml(*fetched)(*fetched));
    }
    return offeredHtml(data);
}

// The table of UTF-8 HTML, if it holds one.
std::optional<CellBlock> tableIn(const QByteArray &html)
{
    auto parsed = HtmlTable::read(html, MaxCount, MaxCount);
    if (!parsed)
        return std::nullopt;
    if (parsed->tooLarge)
        throw doesNotFit();
    return std::move(parsed->block);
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
            return {utf8, {}, {}};
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(utf8);
        if (!decoder.hasError())
            return {{}, text, {}};
    }
    return {{}, data.hasText() ? data.text() : QString(), {}};
}

// Whether a text holds few enough cells that their table in HTML, as
// spreadsheets write one (up to about 80 bytes a cell), is read at once.
bool fewCells(const Pastable &offered)
{
    constexpr qsizetype mostCells = LargestHtml / 80;
    const auto cellsIn = [](const auto &characters) {
        return std::count_if(characters.begin(), characters.end(), [](auto c) { return c == '\t' || c == '\n'; }) + 1;
    };
    if (offered.ascii.size() + offered.utf16.size() > LargestHtml)
        return false;
    return (offered.ascii.isEmpty() ? cellsIn(offered.utf16) : cellsIn(offered.ascii)) <= mostCells;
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

Pastable pastable(const QMimeData &data, Origin origin)
{
    // This program's own copy: its text holds every cell as it is.
    if (const auto *own = dynamic_cast<const Copied *>(&data))
        return {{}, own->text(), {}};
    const bool offersHtml = data.hasHtml();
    if (Pastable offered = plainText(data); !offered.isEmpty()) {
        // Where the table cannot be had or read, the text still can.
        if (offersHtml && fewCells(offered)) {
            try {
                if (const QByteArray html = htmlBeside(data, origin); html.size() <= LargestHtml)
                    offered.table = tableIn(html);
            } catch (const Exception &) {
            }
        }
        return offered;
    }
    if (offersHtml) {
        const QByteArray html = offeredHtml(data);
        refuseLarge(html);
        if (auto table = tableIn(html))
            return {{}, {}, std::move(table)};
        if (QString text = encodedText(data); !text.isEmpty())
            return {{}, text, {}};
        return {{}, HtmlTable::shown(html), {}};
    }
    return {{}, encodedText(data), {}};
}

Exception doesNotFit()
{
    return Exception(QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше %1 столбцов и %1 "
                                    "строк")
                         .arg(MaxCount));
}

} // namespace ClipboardTable
