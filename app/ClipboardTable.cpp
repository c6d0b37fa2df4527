#include "app/ClipboardTable.h"

#include "app/ClipboardOffer.h"
#include "app/MatrixWindow.h"
#include "rtl/DelimitedText.h"
#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"
#include "rtl/GnumericTable.h"
#include "rtl/HtmlTable.h"
#include "rtl/OdfTable.h"
#include "rtl/TableAgreement.h"

#include <QLocale>
#include <QStringDecoder>

#include <utility>

namespace ClipboardTable {

namespace {

const QByteArray Html = "text/html";
// Calc's copy as a zipped ODF package of the selection, named exactly as it
// lists the type.
const QByteArray CalcPackage
    = R"x(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)")x";
const QByteArray GnumericXml = "application/x-gnumeric";

// Bounds a cell of the largest grid: Calc's package is about 6 bytes a cell
// of six digits, gnumeric's XML about 62, an HTML table from a browser
// about 20. Each reader bounds what it builds from them in turn.
constexpr qsizetype CellsAtMost = qsizetype{MaxCount} * MaxCount;
constexpr qsizetype LargestPackage = 64 * CellsAtMost;
constexpr qsizetype LargestSheetXml = 256 * CellsAtMost;
// libxml2's tree of a page is over 20 times the page.
constexpr qsizetype LargestHtml = 48 * CellsAtMost;
constexpr qsizetype LargestText = 256 * CellsAtMost;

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
    : cells_(cells.copy(area))
    , asHtml_(readsAlikeAsHtml(cells, area))
{
    setText(QString::fromUtf8(DelimitedText::write(cells, area, '\t', "\n")));
}

QStringList Copied::formats() const
{
    QStringList formats = QMimeData::formats();
    if (asHtml_)
        formats << QString::fromLatin1(Html);
    return formats;
}

bool Copied::hasFormat(const QString &type) const
{
    return (asHtml_ && type == QLatin1StringView(Html)) || QMimeData::hasFormat(type);
}

QVariant Copied::retrieveData(const QString &type, QMetaType preferred) const
{
    if (type != QLatin1StringView(Html) || !asHtml_)
        return QMimeData::retrieveData(type, preferred);
    if (html_.isNull())
        html_ = htmlOf(cells_);
    if (preferred.id() == QMetaType::QString)
        return QString::fromUtf8(html_);
    return html_;
}

namespace {

// HTML in UTF-8 whatever encoding it came in, as its byte-order mark or its
// meta tag says; a trailing NUL, which some programs end their data with,
// is no part of it.
QByteArray utf8Html(const QByteArray &html)
{
    QByteArray utf8 = QStringDecoder::decoderForHtml(html)(html).operator QString().toUtf8();
    if (utf8.endsWith('\0'))
        utf8.chop(1);
    return utf8;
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

[[nodiscard]] bool offers(const QList<QByteArray> &formats, const QByteArray &format)
{
    return formats.contains(format);
}

// Text in an encoding the clipboard names, such as UTF-16.
QString encodedText(ClipboardOffer &offer, const QList<QByteArray> &formats)
{
    const QByteArray plain("text/plain;charset=");
    for (const QByteArray &type : formats) {
        if (!type.startsWith(plain) || type.compare("text/plain;charset=utf-8", Qt::CaseInsensitive) == 0)
            continue;
        QStringDecoder decoder(type.sliced(plain.size()).constData());
        if (!decoder.isValid())
            continue;
        QString text = decoder(offer.data(type, LargestText));
        if (!decoder.hasError() && !text.isEmpty())
            return text;
    }
    return {};
}

// The clipboard's plain text, fetched once. Asked for by a type that names
// its encoding, the bytes come as the other program sent them; spreadsheets,
// browsers and GTK programs offer it, X11 programs as UTF8_STRING too.
Pastable plainText(ClipboardOffer &offer, const QList<QByteArray> &formats)
{
    for (const QByteArray &type : {QByteArray("text/plain;charset=utf-8"), QByteArray("UTF8_STRING")}) {
        if (!offers(formats, type))
            continue;
        QByteArray utf8 = offer.data(type, LargestText);
        if (utf8.endsWith('\0'))
            utf8.chop(1);
        if (utf8.isEmpty())
            continue;
        if (DelimitedText::isPlainAscii(utf8))
            return {std::move(utf8), {}, {}, {}};
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(utf8);
        if (!decoder.hasError())
            return {{}, std::move(text), {}, {}};
    }
    if (QString text = encodedText(offer, formats); !text.isEmpty())
        return {{}, std::move(text), {}, {}};
    if (QString text = offer.toolkitText(); !text.isEmpty())
        return {{}, std::move(text), {}, {}};
    // X11's oldest text form, in Latin-1.
    if (offers(formats, "STRING"))
        return {{}, QString::fromLatin1(offer.data("STRING", LargestText)), {}, {}};
    return {};
}

[[nodiscard]] QString textOf(const Pastable &text)
{
    return text.ascii.isEmpty() ? text.utf16 : QString::fromLatin1(text.ascii);
}

// The HTML offered, its table where the text beside it agrees; what the page
// shows where it holds no table.
Pastable htmlTable(ClipboardOffer &offer, const QList<QByteArray> &formats)
{
    const QByteArray html = utf8Html(offer.data(Html, LargestHtml));
    Pastable text = plainText(offer, formats);
    std::optional<CellBlock> table = tableIn(html);
    if (!table)
        return text.isEmpty() ? Pastable{{}, HtmlTable::shown(html), {}, {}} : text;
    if (!text.isEmpty()) {
        const QString written = textOf(text);
        // Read again as shown only where what the cells hold differs (a
        // spreadsheet's sdval): mostly one reading of the page does.
        std::optional<QPoint> differs = TableAgreement::firstDifference(*table, written);
        if (differs)
            differs = TableAgreement::firstDifference(
                HtmlTable::read(html, MaxCount, MaxCount, HtmlTable::Values::Shown)->block, written);
        if (differs)
            throw Exception(QStringLiteral("Таблица HTML в буфере обмена и текст рядом с ней расходятся в строке %1, "
                                           "столбце %2: вставка отменена. Ctrl+Shift+V вставит только текст")
                                .arg(differs->y() + 1)
                                .arg(differs->x() + 1));
    }
    return {{}, {}, std::move(table), {}};
}

// A spreadsheet's own copy, by its rule; `from` names the spreadsheet.
Pastable sheetCells(SheetBlock sheet, const QString &from)
{
    switch (sheet.refusal) {
    case SheetRefusal::None:
        break;
    case SheetRefusal::Cancelled:
        throw ClipboardOffer::Cancelled{};
    case SheetRefusal::Damaged:
        throw Exception(QStringLiteral("Копия из %1 в буфере обмена повреждена: её не прочитать").arg(from));
    case SheetRefusal::OverLimit:
        throw Exception(QStringLiteral("Копия из %1 в буфере обмена разворачивается в больше данных, чем помещается "
                                       "в матрицу: вставка отменена")
                            .arg(from));
    }
    if (sheet.read.tooLarge)
        throw doesNotFit();
    if (sheet.read.block.columns == 0 || sheet.read.block.rows == 0)
        return {};
    return {{}, {}, {}, std::move(sheet.read.block), sheet.hiddenRows, sheet.hiddenColumns};
}

// gnumeric's XML holds no shown text of a date, a percent or a currency: each
// comes from its plain text at the same place, which must hold one.
void takeShownText(SheetBlock &sheet, const Pastable &text)
{
    if (sheet.shownElsewhere.empty() || sheet.refusal != SheetRefusal::None || sheet.read.tooLarge)
        return;
    const QString shown = textOf(text);
    const BlockRead parsed = DelimitedText::parse(QStringView(shown), u'\t', MaxCount, MaxCount);
    for (const QPoint cell : sheet.shownElsewhere) {
        const QString value = cell.x() < parsed.block.columns && cell.y() < parsed.block.rows
                                  ? parsed.block.cells.text(cell.x(), cell.y())
                                  : QString();
        if (value.isEmpty())
            throw Exception(QStringLiteral("В копии из gnumeric нет показанного текста ячейки в строке %1, столбце "
                                           "%2: вставка отменена. Ctrl+Shift+V вставит только текст")
                                .arg(cell.y() + 1)
                                .arg(cell.x() + 1));
        sheet.read.block.cells.setText(cell.x(), cell.y(), value);
    }
}

SheetLimits limits()
{
    const QString point = QLocale().decimalPoint();
    return {MaxCount, MaxCount, point.isEmpty() ? QChar(u'.') : point.front()};
}

} // namespace

Pastable pastable(ClipboardOffer &offer, Reading reading, SheetProgress &progress)
{
    const QList<QByteArray> formats = offer.formats();
    if (reading == Reading::Faithful) {
        if (offers(formats, CalcPackage))
            return sheetCells(OdfTable::read(offer.data(CalcPackage, LargestPackage), limits(), progress),
                              QStringLiteral("LibreOffice Calc"));
        if (offers(formats, GnumericXml)) {
            SheetBlock sheet = GnumericTable::read(offer.data(GnumericXml, LargestSheetXml), limits(), progress);
            if (!sheet.shownElsewhere.empty())
                takeShownText(sheet, plainText(offer, formats));
            return sheetCells(std::move(sheet), QStringLiteral("gnumeric"));
        }
        if (offers(formats, Html))
            return htmlTable(offer, formats);
    }
    return plainText(offer, formats);
}

Pastable pastable(const QMimeData &data, Reading reading)
{
    // This window's own copy: the cells as they were.
    if (const auto *own = dynamic_cast<const Copied *>(&data))
        return {{}, {}, {}, own->cells(), 0, 0};
    MimeOffer offer(data);
    SheetProgress progress;
    return pastable(offer, reading, progress);
}

Exception doesNotFit()
{
    return Exception(QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше %1 столбцов и %1 "
                                    "строк")
                         .arg(MaxCount));
}

} // namespace ClipboardTable
