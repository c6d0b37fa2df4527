/*
 * Checks how a range copied from gnumeric, as XML, becomes a block of cells. Samples are either
 * captured copies or small ranges put together by the helpers range, cell and styled, and most go
 * through readOf, which calls GnumericTable::read with a limit and a decimal separator. A result
 * is told in two ways that must not be mixed up: a refusal for input that cannot be trusted to be
 * whole, or a block whose tooLarge flag says that the range does not fit. Other tests watch the
 * time taken, the progress counters, cancelling from a second thread and what reaches standard
 * error.
 */
#include "rtl/GnumericTable.h"

#include "tests/rtl/CellRows.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using Points = QList<QPoint>;
// Makes the enum known to Qt's meta-type system, through which a test's data column carries it.
Q_DECLARE_METATYPE(SheetRefusal)

namespace {

// A copy as gnumeric's clipboard holds it, saved from gnumeric 1.12.55.
QByteArray capture(const QString &name)
{
    // The captures are compiled in as Qt resources, so the test does not depend on the directory
    // it runs in. A missing one ends the whole run through qFatal, as no test could say anything
    // useful without it.
    QFile file(QStringLiteral(":/clipboard/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no capture %s", qPrintable(name));
    return file.readAll();
}

// A range of `columns` x `rows` in gnumeric's form, around `body`.
QByteArray range(int columns, int rows, const QByteArray &body)
{
    // The size goes into the header as given and is not checked against the body, so a test can
    // claim a billion rows around a single cell. The body is pasted as raw XML and must bring its
    // own section elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" Cols=\""
           + QByteArray::number(columns) + "\" Rows=\"" + QByteArray::number(rows) + "\">\n" + body
           + "</gnm:ClipboardRange>\n";
}

// Positions count from 0 and are written column first in the call, like a QPoint. The value is not
// escaped: a test passes "&lt;" or a CDATA section itself. Extra attributes must start with a
// space, as they follow the closing quote of ValueType.
QByteArray cell(int column, int row, int type, const QByteArray &value, const QByteArray &attributes = {})
{
    return "<gnm:Cell Row=\"" + QByteArray::number(row) + "\" Col=\"" + QByteArray::number(column)
           + "\" ValueType=\"" + QByteArray::number(type) + "\"" + attributes + ">" + value + "</gnm:Cell>\n";
}

// The region starts and ends at the same cell, both ends included, so the format applies to that
// one cell.
QByteArray styled(int column, int row, const QByteArray &format)
{
    const QByteArray c = QByteArray::number(column);
    const QByteArray r = QByteArray::number(row);
    return "<gnm:StyleRegion startCol=\"" + c + "\" startRow=\"" + r + "\" endCol=\"" + c + "\" endRow=\"" + r
           + "\"><gnm:Style Format=\"" + format + "\">" + R"(<gnm:Font Unit="10">Sans</gnm:Font></gnm:Style>)"
           + "</gnm:StyleRegion>\n";
}

// One limit serves for both columns and rows. The separator is a comma unless a test says
// otherwise, which is why most expected decimals here read "2,5".
SheetBlock readOf(const QByteArray &xml, QChar decimalSeparator = u',', int limit = 1000)
{
    SheetProgress progress;
    return GnumericTable::read(xml, {limit, limit, decimalSeparator}, progress);
}

// QCOMPARE needs the same type on both sides, so the vector is copied into the list type that the
// data columns use.
Points pointsOf(const std::vector<QPoint> &points)
{
    return {points.begin(), points.end()};
}

} // namespace

class tst_GnumericTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsWhatTheUserSaw_data();
    void landsWhatTheUserSaw();
    void landsTheSameSheetAlikeAtAnySize();
    void landsEachValueByTheFormatItShowsIn_data();
    void landsEachValueByTheFormatItShowsIn();
    void tellsNumberFormatsFromOthers_data();
    void tellsNumberFormatsFromOthers();
    void refusesEveryCopyCutShort();
    void refusesHostileInputInBoundedTime_data();
    void refusesHostileInputInBoundedTime();
    void findsARangeTooLargeBeforeFillingIt_data();
    void findsARangeTooLargeBeforeFillingIt();
    void countsHiddenRunsWithoutWalkingThem();
    void refusesMoreBytesThanTheLimitsCanTake();
    void stopsWhenCancelledAndCountsBytesRead();
    void printsNothingOfWhatItRefuses();
};

// The mixed sheet's top-left as the user sees it: row 2 and column C hidden,
// row 4 filtered out, D5:E6 merged, 2.5 shown as 3, -7 as a red 7.
const Rows mixed{{"1001", "1002", "1004", "1005", "1006"},
                 {"3001", "3002", "3004", "3005", "3006"},
                 {"2,5", "5002", "5004", "", "5006"},
                 {"6001", "-7", "", "", "6006"}};

void tst_GnumericTable::landsWhatTheUserSaw_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QChar>("decimalSeparator");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Points>("shownElsewhere");
    QTest::addColumn<int>("hiddenRows");
    QTest::addColumn<int>("hiddenColumns");

    // 2.5 shown as 3, -7 as a red 7, '007, a date; a percent, a currency, a
    // boolean, =1/0; 1000 as 1,00E+03, 1234567 grouped, 1.5; a plain row.
    const Rows formats{
        {"2,5", "-7", "007", ""}, {"", "", "", ""}, {"1000", "1234567", "1,5", ""}, {"-12", "3", "4", "5"}};
    // Places are column, then row, in the block as it lands: {3, 0} is the date at the end of the
    // first row, and {0, 1} to {3, 1} are the percent, the currency, the boolean and the error.
    // Their cells are empty in the rows above, so the list is what tells them from cells that were
    // empty from the start.
    const Points formatsElsewhere{{3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    QTest::newRow("formats") << capture("gnumeric-formats.xml") << QChar(u',') << formats << formatsElsewhere << 0
                             << 0;
    // The copied XML is the same; just the two fractions change with the separator. Whole numbers
    // and the text "007" do not.
    Rows pointed = formats;
    pointed[0][0] = "2.5";
    pointed[2][2] = "1.5";
    QTest::newRow("formats, decimal point") << capture("gnumeric-formats.xml") << QChar(u'.') << pointed
                                            << formatsElsewhere << 0 << 0;
    // Row 2 and column C hidden, row 4 filtered out.
    QTest::newRow("hidden") << capture("gnumeric-hidden.xml") << QChar(u',')
                            << Rows{{"11", "12", "14", "15"}, {"31", "32", "34", "35"}, {"51", "52", "54", "55"}}
                            << Points{} << 2 << 1;
    // B2:C3 merged over values of their own.
    QTest::newRow("merge") << capture("gnumeric-merge.xml") << QChar(u',')
                           << Rows{{"11", "12", "13", "14"}, {"21", "22", "", "24"}, {"31", "", "", "34"},
                                   {"41", "42", "43", "44"}}
                           << Points{} << 0 << 0;
    // B2:D4 of the same sheet: its cells told by their places on the sheet, the merge by its place in the range.
    QTest::newRow("merge copied from B2") << capture("gnumeric-merge-b2d4.xml") << QChar(u',')
                                          << Rows{{"22", "", "24"}, {"", "", "34"}, {"42", "43", "44"}} << Points{}
                                          << 0 << 0;
    // All at once: D5:E6 merged, 2.5 shown as 3, -7 as a red 7.
    QTest::newRow("mixed") << capture("gnumeric-mixed.xml") << QChar(u',') << mixed << Points{} << 2 << 1;
}

void tst_GnumericTable::landsWhatTheUserSaw()
{
    QFETCH(QByteArray, xml);
    QFETCH(QChar, decimalSeparator);
    QFETCH(Rows, rows);
    QFETCH(Points, shownElsewhere);
    QFETCH(int, hiddenRows);
    QFETCH(int, hiddenColumns);
    // Refusal and tooLarge are looked at first: after either of them the block is empty, and a
    // comparison of rows would hide the cause.
    const SheetBlock block = readOf(xml, decimalSeparator);
    QCOMPARE(block.refusal, SheetRefusal::None);
    QVERIFY(!block.read.tooLarge);
    QCOMPARE(rowsOf(block.read.block), rows);
    QCOMPARE(pointsOf(block.shownElsewhere), shownElsewhere);
    QCOMPARE(block.hiddenRows, hiddenRows);
    QCOMPARE(block.hiddenColumns, hiddenColumns);
}

// The mixed sheet copied 100 x 100: its top-left lands as the 6 x 6 copy
// does, and every other cell by its place on the sheet.
void tst_GnumericTable::landsTheSameSheetAlikeAtAnySize()
{
    const SheetBlock small = readOf(capture("gnumeric-mixed.xml"));
    const SheetBlock large = readOf(capture("gnumeric-mixed-100.xml"));
    QCOMPARE(large.refusal, SheetRefusal::None);
    QCOMPARE(large.hiddenRows, small.hiddenRows);
    QCOMPARE(large.hiddenColumns, small.hiddenColumns);
    // 100 columns less the hidden column C leave 99, and 100 rows less the hidden row 2 and the
    // filtered row 4 leave 98.
    QCOMPARE(large.read.block.columns, 99);
    QCOMPARE(large.read.block.rows, 98);
    const Rows rows = rowsOf(large.read.block);
    Rows topLeft;
    for (int row = 0; row < 4; ++row)
        topLeft << rows[row].first(5);
    QCOMPARE(topLeft, rowsOf(small.read.block));
    // A value on the sheet is its row times 1000 plus its column, both counted from 1. Past the
    // hidden rows 2 and 4, index 4 is sheet row 7, hence row + 3; past the hidden column C, index
    // 5 is sheet column 7, hence column + 2. The first cell compared is therefore 7007.
    for (int row = 4; row < 98; ++row)
        for (int column = 5; column < 99; ++column)
            QCOMPARE(rows[row][column], QString::number((row + 3) * 1000 + column + 2));
    QVERIFY(large.shownElsewhere.empty());
}

void tst_GnumericTable::landsEachValueByTheFormatItShowsIn_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<Points>("shownElsewhere");

    const auto cells = [](const QByteArray &inside) { return "<gnm:Cells>\n" + inside + "</gnm:Cells>\n"; };
    // The formula text is dropped and the Value attribute lands in its place. "0.25" is written
    // with a point in the XML whatever the separator, and comes out as "0,25".
    QTest::newRow("a formula by the value beside it")
        << cells(cell(0, 0, 40, "=A2/2", R"( ExprID="1" Value="0.25")")
                 + cell(1, 0, 60, R"(="a"&amp;"b")", " Value=\"ab\""))
        << QStringList{"0,25", "ab"} << Points{};
    // The array has no Value, so nothing can be landed, but both places it covers are reported,
    // not just the corner that holds the formula.
    QTest::newRow("an array shows where it spreads")
        << cells("<gnm:Cell Row=\"0\" Col=\"0\" Rows=\"1\" Cols=\"2\">=TRANSPOSE(A3:A4)</gnm:Cell>\n")
        << QStringList{"", ""} << Points{{0, 0}, {1, 0}};
    // Column 0 is hidden together with the array's corner. The array still reaches column 1, which
    // becomes column 0 of the block, so the place reported is {0, 0} and the row has one cell.
    QTest::newRow("an array from a hidden corner")
        << R"(<gnm:Cols><gnm:ColInfo No="0" Unit="64" Hidden="1"/></gnm:Cols>)"
               + cells(R"(<gnm:Cell Row="0" Col="0" Rows="1" Cols="2" ValueType="40" Value="1">=A3:B3</gnm:Cell>)")
        << QStringList{""} << Points{{0, 0}};
    // Column 1 has a formula whose result is unknown and is reported. Column 0 has no cell at all
    // and is plainly empty, so it is not.
    QTest::newRow("a formula without its value")
        << cells("<gnm:Cell Row=\"0\" Col=\"1\" ExprID=\"2\"/>\n") << QStringList{"", ""} << Points{{1, 0}};
    // gnumeric shows a cell by its own format only where its style's is General.
    QTest::newRow("a cell's own format under General")
        << "<gnm:Styles>" + styled(0, 0, "General") + styled(1, 0, "0.0") + "</gnm:Styles>\n"
               + cells(cell(0, 0, 40, "46392", " ValueFormat=\"d/m/yyyy\"")
                       + cell(1, 0, 40, "0.25", " ValueFormat=\"0%\""))
        << QStringList{"", "0,25"} << Points{{0, 0}};
    // Spaces at the ends are part of a text, and "=A1" as a text stays one: entities and CDATA are
    // resolved by the XML parser and nothing is trimmed or evaluated afterwards.
    QTest::newRow("texts as they are")
        << cells(cell(0, 0, 60, " 1 &lt;2&gt; ") + cell(1, 0, 60, "<![CDATA[=A1]]>"))
        << QStringList{" 1 <2> ", "=A1"} << Points{};
    // The long number keeps all of its digits, which a double would round, and 1e-05 is written
    // out in full with the decimal comma.
    QTest::newRow("true values past int")
        << cells(cell(0, 0, 40, "-12345678901234567890") + cell(1, 0, 30, "1e-05"))
        << QStringList{"-12345678901234567890", "0,00001"} << Points{};
    QTest::newRow("empty and missing cells") << cells(cell(0, 0, 10, "")) << QStringList{"", ""} << Points{};
}

void tst_GnumericTable::landsEachValueByTheFormatItShowsIn()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, row);
    QFETCH(Points, shownElsewhere);
    const SheetBlock block = readOf(range(2, 1, body));
    QCOMPARE(block.refusal, SheetRefusal::None);
    QCOMPARE(rowsOf(block.read.block), Rows{row});
    QCOMPARE(pointsOf(block.shownElsewhere), shownElsewhere);
}

void tst_GnumericTable::tellsNumberFormatsFromOthers_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("number");

    // The last argument says whether a value under the format still reads as a plain number. The
    // value matters because a format can have sections for positive, negative and zero values.
    const auto row = [](const char *tag, const char *format, const char *value, bool number) {
        QTest::newRow(tag) << QByteArray(format) << QByteArray(value) << number;
    };
    row("general", "General", "2.5", true);
    row("nothing said", "", "2.5", true);
    row("whole", "0", "2.5", true);
    row("fixed", "0.00", "-2.5", true);
    row("grouped", "#,##0", "1234567", true);
    row("scientific", "0.00E+00", "1000", true);
    // The negative section shows -7 as 7 in red. It still counts as a number, so the true value
    // with its sign is what lands.
    row("red negative without its sign", "0;[Red]0", "-7", true);
    row("coloured general", "[Blue]General", "5", true);
    row("fraction", "# ?/?", "2.5", true);
    // A bracket with a dollar sign can hold a currency, a locale or both. Here there is nothing
    // between "$" and "-", so it is a locale alone; "[$€-2]" below has a symbol and is refused as
    // a number.
    row("a locale alone", "[$-419]0.00", "2.5", true);
    row("quoted units", "0\" шт\"", "5", true);
    row("an escaped unit", R"(0\ \k\g)", "5", true);
    row("spacing for a bracket", "0_);(0)", "-5", true);
    row("percent", "0%", "0.5", false);
    // In quotes or after a backslash a percent sign is mere text and does not scale the value,
    // unlike the bare one in the sample before.
    row("quoted percent sign", "0\"%\"", "5", true);
    row("escaped percent sign", "0\\%", "5", true);
    row("date", R"(dd"."mm"."yyyy)", "46392", false);
    row("date in capitals", "DD.MM.YYYY", "46392", false);
    row("time", "h:mm:ss", "0.5", false);
    row("elapsed time", "[h]:mm", "1.5", false);
    row("am pm", "h AM/PM", "0.5", false);
    row("system date", "[$-F800]dddd, mmmm dd, yyyy", "46392", false);
    row("currency code", "#,##0.00 [$₽]", "12.5", false);
    row("currency with a locale", "[$€-2] #,##0.00", "12.5", false);
    row("dollar", "$#,##0.00", "12.5", false);
    // Quotes do not help a currency sign: it makes the value money however it is written, while a
    // quoted unit such as "шт" leaves it a number.
    row("quoted rouble", "#,##0.00\" ₽\"", "12.5", false);
    row("escaped euro", "#,##0.00\\€", "12.5", false);
    row("bare pound", "£#,##0", "12", false);
    // The pieces join to "TRUE";"TRUE";"FALSE", three quoted sections without a digit place, so
    // the number 1 never shows as a number.
    row("boolean", "\"" R"(TRUE";"TRUE";"FALSE")", "1", false);
    row("a date letter in quotes is text", "0\" dm\"", "5", true);
    // 5 would be shown by the first section, a plain 0, yet a date in the other section is enough
    // to say no.
    row("a date in the negative section", "0;dd.mm.yy", "5", false);
    // With three sections a zero takes the third, which here is a quoted dash. The next sample has
    // the same format, but -3 takes the second section and shows its digits.
    row("zero shown as a dash", "0;-0;\"-\"", "0", false);
    row("zero's section", "0;-0;\"-\"", "-3", true);
    row("negative section of two", "0;\"minus\"", "-3", false);
    // "-0" equals zero, so its minus sign must not send it to the negative section. With two
    // sections zero belongs to the first.
    row("zero takes the first of two", "0;\"minus\"", "-0", true);
    row("hidden", ";;;", "5", false);
    row("condition", "[>100]0;0.00", "5", false);
    // The fourth section is for texts, so its quoted letter has no say in how a number shows.
    row("text section does not count", "0;-0;0;\"d\"@", "5", true);
    row("an unclosed quote", "0\"abc", "5", true);
    row("era year", "e", "5", false);
}

void tst_GnumericTable::tellsNumberFormatsFromOthers()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, value);
    QFETCH(bool, number);
    QCOMPARE(GnumericTable::showsNumber(format, value), number);
}

// A copy whose end is lost must not pass for a smaller one.
void tst_GnumericTable::refusesEveryCopyCutShort()
{
    const QByteArray xml = capture("gnumeric-formats.xml");
    // The cuts stop just past the last ">", because losing the newline after it takes nothing away
    // from the copy.
    const qsizetype end = xml.lastIndexOf('>') + 1;
    // Starts from the empty copy and goes up byte by byte, so the cut falls inside tags, attribute
    // values and texts as well as between elements. The final check shows that the same bytes with
    // their last ">" are accepted.
    for (qsizetype size = 0; size < end; ++size) {
        const SheetBlock block = readOf(xml.first(size));
        if (block.refusal != SheetRefusal::Damaged)
            QFAIL(qPrintable(QStringLiteral("cut at %1 of %2 bytes: not refused").arg(size).arg(end)));
    }
    QCOMPARE(readOf(xml.first(end)).refusal, SheetRefusal::None);
}

void tst_GnumericTable::refusesHostileInputInBoundedTime_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<SheetRefusal>("refusal");

    const auto cells = [](const QByteArray &inside) { return "<gnm:Cells>\n" + inside + "</gnm:Cells>\n"; };
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE gnm:ClipboardRange [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity ten of the one before: &k; is ten billion characters.
    for (char c = 'b'; c <= 'k'; ++c) {
        // For 'b' this is "&a;", so b is declared as ten references to a, c as ten to b, and so
        // on: a few hundred bytes whose expansion grows tenfold with each line.
        const QByteArray before = QByteArray("&").append(static_cast<char>(c - 1)).append(';');
        laughs += "<!ENTITY " + QByteArray(1, c) + " \"" + before.repeated(10) + "\">\n";
    }
    QTest::newRow("billion laughs in a cell")
        << laughs + "]>\n<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" Cols=\"1\" Rows=\"1\">"
                    "<gnm:Cells><gnm:Cell Row=\"0\" Col=\"0\" ValueType=\"60\">&k;</gnm:Cell></gnm:Cells>"
                    "</gnm:ClipboardRange>"
        << SheetRefusal::Damaged;
    QTest::newRow("billion laughs in an attribute")
        << laughs + "]>\n<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" Cols=\"1\" Rows=\"1\" "
                    "x=\"&k;\"/>"
        << SheetRefusal::Damaged;
    QTest::newRow("an external entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
                      "<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" Cols=\"1\" Rows=\"1\">"
                      "<gnm:Cells><gnm:Cell Row=\"0\" Col=\"0\" ValueType=\"60\">&e;</gnm:Cell></gnm:Cells>"
                      "</gnm:ClipboardRange>")
        << SheetRefusal::Damaged;
    QTest::newRow("nested too deep")
        << range(1, 1, QByteArray("<gnm:x>").repeated(100000) + cells(cell(0, 0, 40, "1"))) << SheetRefusal::Damaged;
    // libxml2 by default takes at most ten million bytes in one text node, and this one has eleven
    // million.
    QTest::newRow("a text past libxml2's limit")
        << range(1, 1, cells(cell(0, 0, 60, QByteArray(11'000'000, 'x')))) << SheetRefusal::Damaged;
    // Positions count from 0, so a range of two rows ends at row 1 and row 2 is the first one
    // outside.
    QTest::newRow("a row past the range") << range(2, 2, cells(cell(0, 2, 40, "1"))) << SheetRefusal::Damaged;
    QTest::newRow("a column past the range") << range(2, 2, cells(cell(2, 0, 40, "1"))) << SheetRefusal::Damaged;
    QTest::newRow("a negative row") << range(2, 2, cells(cell(0, -1, 40, "1"))) << SheetRefusal::Damaged;
    QTest::newRow("a position past int")
        << range(2, 2, cells(cell(0, 0, 40, "1", " Col=\"99999999999999\""))) << SheetRefusal::Damaged;
    QTest::newRow("one cell twice")
        << range(2, 2, cells(cell(0, 0, 40, "1") + cell(0, 0, 40, "2"))) << SheetRefusal::Damaged;
    QTest::newRow("an unknown value type") << range(1, 1, cells(cell(0, 0, 99, "1"))) << SheetRefusal::Damaged;
    // The XML writes fractions with a point. The comma passed to readOf is for what lands and must
    // not loosen what is accepted here.
    QTest::newRow("a number that is none") << range(1, 1, cells(cell(0, 0, 40, "1,5"))) << SheetRefusal::Damaged;
    QTest::newRow("a merge that is no range")
        << range(2, 2, "<gnm:MergedRegions><gnm:Merge>B1:A</gnm:Merge></gnm:MergedRegions>\n")
        << SheetRefusal::Damaged;
    // ALL is column 1000, as 1 * 676 + 12 * 26 + 12 = 1000, so each merge covers the full million
    // cells. Visiting them for each of the hundred thousand merges would be 10^11 steps.
    QTest::newRow("a hundred thousand merges over one another")
        << range(1000, 1000,
                 "<gnm:MergedRegions>" + QByteArray("<gnm:Merge>A1:ALL1000</gnm:Merge>").repeated(100'000)
                     + "</gnm:MergedRegions>\n")
        << SheetRefusal::Damaged;
    QTest::newRow("a hundred thousand styles over one another")
        << range(1000, 1000,
                 "<gnm:Styles>"
                     + QByteArray("<gnm:StyleRegion startCol=\"0\" startRow=\"0\" endCol=\"999\" endRow=\"999\">"
                                  "<gnm:Style Format=\"0\"/></gnm:StyleRegion>")
                           .repeated(100'000)
                     + "</gnm:Styles>\n")
        << SheetRefusal::Damaged;
    // The first array covers the whole range and the second starts one column further on, so they
    // overlap without being equal.
    QTest::newRow("arrays over one another")
        << range(1000, 1000,
                 cells(QByteArray(R"(<gnm:Cell Row="0" Col="0" Rows="1000" Cols="1000">=A1</gnm:Cell>)")
                       + R"(<gnm:Cell Row="0" Col="1" Rows="1000" Cols="999">=A1</gnm:Cell>)"))
        << SheetRefusal::Damaged;
    // Hidden rows and columns have to be known before the first cell is placed; a range that tells
    // them later is refused, not laid out again.
    QTest::newRow("hidden rows after the cells")
        << range(1, 2, cells(cell(0, 0, 40, "1")) + R"(<gnm:Rows><gnm:RowInfo No="0" Hidden="1"/></gnm:Rows>)")
        << SheetRefusal::Damaged;
    QTest::newRow("a workbook") << QByteArray("<gnm:Workbook xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\"/>")
                                << SheetRefusal::Damaged;
    // The prefix is the usual one, but it is bound to another namespace. The namespace decides,
    // not the prefix.
    QTest::newRow("another namespace")
        << QByteArray(R"(<gnm:ClipboardRange xmlns:gnm="urn:other" Cols="1" Rows="1"/>)") << SheetRefusal::Damaged;
    QTest::newRow("no size") << QByteArray("<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\"/>")
                             << SheetRefusal::Damaged;
    // The length is given because a byte array made from a plain literal would stop at the NUL and
    // the sample would be a valid "a".
    QTest::newRow("a NUL") << range(1, 1, cells(cell(0, 0, 60, QByteArray("a\0b", 3)))) << SheetRefusal::Damaged;
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) << SheetRefusal::Damaged;
    QTest::newRow("nothing") << QByteArray() << SheetRefusal::Damaged;
}

void tst_GnumericTable::refusesHostileInputInBoundedTime()
{
    QFETCH(QByteArray, xml);
    QFETCH(SheetRefusal, refusal);
    QElapsedTimer timer;
    timer.start();
    const SheetBlock block = readOf(xml);
    QCOMPARE(block.refusal, refusal);
    // A refusal hands back no part of what was read before the fault was met.
    QCOMPARE(block.read.block.columns, 0);
    QVERIFY(block.shownElsewhere.empty());
    // Linear in the bytes: a second at most, even under a sanitizer.
    QCOMPARE_LT(timer.elapsed(), 3000);
}

void tst_GnumericTable::findsARangeTooLargeBeforeFillingIt_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("tooLarge");

    const QByteArray hugeRows = "<gnm:Cells>" + QByteArray(R"(<gnm:Cell Row="0" Col="0" ValueType="40">1</gnm:Cell>)")
                                + "</gnm:Cells>";
    QTest::newRow("a billion rows") << range(1, 1'000'000'000, hugeRows) << true;
    QTest::newRow("columns past the limit") << range(1001, 1, hugeRows) << true;
    // The limit is for what is shown: 1001 columns less the hidden one, number 1000 counted from
    // 0, make exactly 1000.
    QTest::newRow("one column past, but hidden")
        << range(1001, 1, R"(<gnm:Cols><gnm:ColInfo No="1000" Unit="64" Hidden="1"/></gnm:Cols>)" + hugeRows)
        << false;
    QTest::newRow("rows at the limit") << range(1, 1000, hugeRows) << false;
    // Found at the cells' start: what follows is never read.
    QTest::newRow("too large before a damaged rest")
        << range(1001, 1, "<gnm:Cells>" + cell(0, 0, 40, "1").repeated(1000) + "<gnm:Cell Row=\"-1\"") << true;
}

void tst_GnumericTable::findsARangeTooLargeBeforeFillingIt()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, tooLarge);
    const SheetBlock block = readOf(xml);
    // Too large is not a refusal: the copy may be perfectly good, and the caller learns of it from
    // tooLarge and an empty block.
    QCOMPARE(block.refusal, SheetRefusal::None);
    QCOMPARE(block.read.tooLarge, tooLarge);
    QCOMPARE(block.read.block.columns == 0, tooLarge);
}

// A filter that leaves three rows of a sheet's million, copied by whole
// columns, and a run of a billion columns hidden: each run counts as one.
void tst_GnumericTable::countsHiddenRunsWithoutWalkingThem()
{
    // Shown columns are 0, 1,000,000,001 and 1,000,000,002; shown rows are 0 and 1,048,575. The
    // merge runs from column index 1 to 1,000,000,001, so the 2 at its hidden corner lands in the
    // second shown column and the 3 it covers is dropped. The 4 lies in a hidden row, and the 5 is
    // the last cell of the range.
    const QByteArray xml = range(
        1'000'000'003, 1'048'576,
        "<gnm:Cols><gnm:ColInfo No=\"1\" Unit=\"64\" Count=\"1000000000\" Hidden=\"1\"/></gnm:Cols>\n"
        "<gnm:Rows><gnm:RowInfo No=\"1\" Unit=\"12\" Count=\"5\" Hidden=\"1\"/>"
        "<gnm:RowInfo No=\"4\" Unit=\"12\" Count=\"1048571\" Hidden=\"1\"/></gnm:Rows>\n"
        "<gnm:MergedRegions><gnm:Merge>B1:CFDGSXN1</gnm:Merge></gnm:MergedRegions>\n"
        "<gnm:Cells>\n"
            + cell(0, 0, 40, "1") + cell(1, 0, 40, "2") + cell(1'000'000'001, 0, 40, "3") + cell(0, 1, 40, "4")
            + cell(1'000'000'002, 1'048'575, 40, "5") + "</gnm:Cells>\n");
    QElapsedTimer timer;
    timer.start();
    const SheetBlock block = readOf(xml);
    QCOMPARE_LT(timer.elapsed(), 1000);
    QCOMPARE(block.refusal, SheetRefusal::None);
    QCOMPARE(block.hiddenColumns, 1'000'000'000);
    // The two runs overlap: rows 1 to 5 and rows 4 to 1,048,574. Together they hide 1,048,574
    // rows, whereas adding their counts would give 1,048,576 and leave no row at all.
    QCOMPARE(block.hiddenRows, 1'048'574);
    // The merge's own place is hidden: its value shows where the merge does,
    // the cells it covers stay empty.
    QCOMPARE(rowsOf(block.read.block), (Rows{{"1", "2", ""}, {"", "", "5"}}));
}

void tst_GnumericTable::refusesMoreBytesThanTheLimitsCanTake()
{
    const SheetLimits limits{2, 2, u','};
    // The allowance is one MiB for the copy as a whole plus one KiB for each cell the limits
    // admit: 1,048,576 + 4 * 1024 for two by two.
    QCOMPARE(GnumericTable::mostBytes(limits), (1 << 20) + 4 * 1024);
    QCOMPARE(GnumericTable::mostBytes({1000, 1000, u','}), (1 << 20) + std::int64_t{1000} * 1000 * 1024);
    // The padding alone is as long as the allowance, so the header and end tag around it push the
    // copy over.
    const QByteArray padded = range(1, 1, QByteArray(GnumericTable::mostBytes(limits), ' '));
    SheetProgress progress;
    QCOMPARE(GnumericTable::read(padded, limits, progress).refusal, SheetRefusal::OverLimit);
    // The length is checked before reading begins, so no byte has been counted.
    QCOMPARE(progress.done.load(), 0);
    // The thousand bytes taken off leave room for the header and end tag.
    const QByteArray fits = range(1, 1, QByteArray(GnumericTable::mostBytes(limits) - 1000, ' '));
    QCOMPARE(GnumericTable::read(fits, limits, progress).refusal, SheetRefusal::None);
}

void tst_GnumericTable::stopsWhenCancelledAndCountsBytesRead()
{
    QByteArray body = "<gnm:Cells>\n";
    for (int row = 0; row < 1000; ++row)
        for (int column = 0; column < 100; ++column)
            body += cell(column, row, 40, QByteArray::number(row * column));
    const QByteArray xml = range(100, 1000, body + "</gnm:Cells>\n");
    SheetProgress progress;
    // Set before the call, so the reader has to look at the flag early on and not just at the end.
    progress.cancelled = true;
    QCOMPARE(GnumericTable::read(xml, {1000, 1000, u','}, progress).refusal, SheetRefusal::Cancelled);
    QCOMPARE(progress.total.load(), xml.size());
    // Some bytes may be counted before the flag is seen, but far from the whole copy.
    QCOMPARE_LT(progress.done.load(), 100'000);

    // From another thread, as a progress bar's cancel: the bytes counted go
    // up as read. On a busy machine the watcher may wake after the last
    // byte: a few tries.
    bool stopped = false;
    for (int attempt = 0; attempt < 10 && !stopped; ++attempt) {
        // Each attempt needs counters of its own: a flag left set by the last one would cancel the
        // next at once.
        SheetProgress watched;
        std::int64_t seen = 0;
        std::thread watcher([&] {
            // The loop ends when half of the bytes are counted, which also happens if the read
            // finishes first. A copy refused before its middle would leave this thread waiting and
            // the join below would not return.
            while (watched.done.load() < xml.size() / 2)
                std::this_thread::yield();
            seen = watched.done.load();
            watched.cancelled = true;
        });
        const SheetBlock block = GnumericTable::read(xml, {1000, 1000, u','}, watched);
        // seen is a plain integer written by the watcher, so it may be read here only after the
        // join.
        watcher.join();
        stopped = block.refusal == SheetRefusal::Cancelled;
        if (stopped) {
            QCOMPARE_LT(seen, xml.size());
            QCOMPARE_LT(watched.done.load(), xml.size());
            QVERIFY(block.read.block.cells.isEmpty(QRect(0, 0, 100, 1000)));
        } else {
            // When the cancel came too late, the read must have ended as if nobody had asked.
            QCOMPARE(block.refusal, SheetRefusal::None);
        }
    }
    QVERIFY(stopped);

    SheetProgress whole;
    QCOMPARE(GnumericTable::read(xml, {1000, 1000, u','}, whole).refusal, SheetRefusal::None);
    // A read that ends well has counted the copy to its last byte, so a progress bar reaches its
    // end.
    QCOMPARE(whole.done.load(), xml.size());
}

// libxml2 tells a broken encoding to its thread's generic handler, which
// prints it, past the reader's own handler.
void tst_GnumericTable::printsNothingOfWhatItRefuses()
{
#ifdef Q_OS_UNIX
    // The header promises EUC-JP, and the byte 0xFF does not occur in it, so the fault is met
    // while decoding.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n"
                           "<gnm:ClipboardRange xmlns:gnm=\"http://www.gnumeric.org/v10.dtd\" Cols=\"1\" Rows=\"1\">"
                           "\xff\xff\xff\xff</gnm:ClipboardRange>\n";
    std::FILE *said = std::tmpfile();
    QVERIFY(said != nullptr);
    // Empties the stream before its descriptor is switched; text still buffered from earlier would
    // otherwise end up in the file and be counted.
    std::fflush(stderr);
    // A second descriptor for the real standard error, needed to put it back afterwards.
    const int standardError = ::dup(STDERR_FILENO);
    ::dup2(::fileno(said), STDERR_FILENO);
    // Results are kept and compared after standard error is back. A failing QCOMPARE returns from
    // the function, which would leave the redirection in place.
    const SheetRefusal refusal = readOf(xml).refusal;
    // The first line has 40 bytes, so 60 cut the copy within the start tag of its root.
    const SheetRefusal cut = readOf(xml.first(60)).refusal;
    std::fflush(stderr);
    ::dup2(standardError, STDERR_FILENO);
    ::close(standardError);
    // The two descriptors share one file offset, so the position of this stream also tells what
    // was written through standard error.
    const long printed = std::ftell(said);
    std::fclose(said);
    QCOMPARE(refusal, SheetRefusal::Damaged);
    QCOMPARE(cut, SheetRefusal::Damaged);
    QCOMPARE(printed, 0L);
#else
    QSKIP("standard error is redirected here only on Unix");
#endif
}

QTEST_GUILESS_MAIN(tst_GnumericTable)
#include "tst_gnumerictable.moc"
