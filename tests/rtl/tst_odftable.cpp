/*
 * Feeds OdfTable::read spreadsheet packages and compares the block it returns with the rows a user
 * would see. Small helpers build a package from the inside out, cells into a row, rows into
 * content.xml, that into a zip, while other packages are captures loaded from Qt resources. Each
 * test then looks at the refusal, the cells, the counts of hidden rows and columns, or the
 * progress. The limits passed to the read matter to the expected results, since they set both the
 * largest block and the decimal separator.
 */
#include "rtl/OdfTable.h"

#include "tests/rtl/CellRows.h"
#include "tests/support/ZipArchive.h"

#include <QFile>
#include <QTest>

#include <utility>

namespace {

// A zip of the files, made as Calc makes its package.
QByteArray zipOf(const ZipArchive::Files &files)
{
    // An empty array means the packing failed. Ending the run here matters because an empty
    // package is itself a case expected to be Damaged, so a failure to pack could otherwise pass
    // as a correct refusal.
    QByteArray zip = ZipArchive::of(files);
    if (zip.isEmpty())
        qFatal("cannot make a zip");
    return zip;
}

// Declares the prefixes used by the cell and row helpers, which a namespace-aware parser needs to
// resolve them. A new prefix in a helper has to be added here too.
const QByteArray Namespaces = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                              "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";

// content.xml as Calc lays it out, with `table` inside its first table.
QByteArray contentOf(const QByteArray &table)
{
    // Other cases depend on this exact layout: the XML declaration is 38 bytes, which the entity
    // case cuts off, its encoding attribute is replaced in another, and the closing tags after the
    // table are 75 bytes, which the case of XML cut short counts on passing.
    return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )" + Namespaces
           + " office:version=\"1.3\"><office:automatic-styles/><office:body><office:spreadsheet>"
             "<table:table table:name=\"S\">"
           + table + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

// settings.xml as Calc writes it for its copy of a block starting at (left, top).
QByteArray settingsOf(int left, int top)
{
    // Both numbers count from 0, so left 1 and top 1 name B2. The active table S is the name
    // contentOf gives its table.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings "
           "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:settings>"
           "<config:config-item-set config:name=\"ooo:view-settings\"><config:config-item-map-indexed "
           "config:name=\"Views\"><config:config-item-map-entry><config:config-item config:name=\"ActiveTable\" "
           "config:type=\"string\">S</config:config-item><config:config-item config:name=\"PositionLeft\" "
           "config:type=\"short\">"
           + QByteArray::number(left)
           + R"(</config:config-item><config:config-item config:name="PositionTop" config:type="int">)"
           + QByteArray::number(top)
           + "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
             "</config:config-item-set></office:settings></office:document-settings>";
}

QByteArray packageOf(const QByteArray &table)
{
    // There is no settings.xml, so no corner is named and the expected block begins at the first
    // row and column with something in them. Leading empty cells therefore vanish from the rows
    // expected of such packages.
    return zipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", contentOf(table)}});
}

// Takes the true value and the shown text apart, so a case can make them differ and prove which
// one was read: 0.30000000000000004 shown as 0,3 must land as the longer number.
QByteArray float_(const char *value, const char *shown)
{
    return QByteArray(R"(<table:table-cell office:value-type="float" office:value=")") + value
           + R"(" calcext:value-type="float"><text:p>)" + shown + "</text:p></table:table-cell>";
}

// The paragraphs go in as markup, unescaped, so that cases can pass spans, tabs and annotations.
// Plain text has to come wrapped in text:p.
QByteArray string_(const QByteArray &paragraphs)
{
    return R"(<table:table-cell office:value-type="string" calcext:value-type="string">)" + paragraphs
           + "</table:table-cell>";
}

// Attributes are glued straight onto the element name, so they must begin with a space.
QByteArray row(const QByteArray &cells, const QByteArray &attributes = {})
{
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

QByteArray capture(const QString &name)
{
    // The path is a Qt resource, so a new capture must be compiled into the test's resources as
    // well as named in a row. A missing one ends the run.
    QFile file(QStringLiteral(":/clipboard/%1.package").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no capture %s", qPrintable(name));
    return file.readAll();
}

// Roomy enough that the ordinary cases never meet the limit. The comma is why expected numbers
// read 2,5 and not 2.5.
constexpr SheetLimits Grid{1000, 1000, u','};

// The progress is dropped on return. Tests that look at the progress or cancel call OdfTable::read
// themselves.
SheetBlock readOf(const QByteArray &package, SheetLimits limits = Grid)
{
    SheetProgress progress;
    return OdfTable::read(package, limits, progress);
}

} // namespace

// Lets addColumn and QFETCH carry a SheetRefusal in a QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SheetRefusal)

class tst_OdfTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void landsCalcsCopyAsTheSheetShowsIt_data();
    void landsCalcsCopyAsTheSheetShowsIt();
    void landsTheSameSheetAtEitherSize();
    void readsCellsAsTheFormatWritesThem_data();
    void readsCellsAsTheFormatWritesThem();
    void startsAtTheCornerTheSettingsNameButCutsNothingOff_data();
    void startsAtTheCornerTheSettingsNameButCutsNothingOff();
    void findsTooLargeBeforeFilling_data();
    void findsTooLargeBeforeFilling();
    void refusesHostilePackages_data();
    void refusesHostilePackages();
    void countsProgressAndHeedsCancel();
};

void tst_OdfTable::landsCalcsCopyAsTheSheetShowsIt_data()
{
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QChar>("decimalSeparator");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("hiddenRows");
    QTest::addColumn<int>("hiddenColumns");

    // 2.5 shown rounded as 3, -7 shown in red as 7, 1000 shown as 1,00E+03:
    // their true values; a date, percent, currency, boolean, error and text as shown.
    const Rows formats{{"2,5", "-7", "007", "05.01.2027"},
                       {"50%", QStringLiteral("12,50 ₽"), QStringLiteral("ИСТИНА"), "#DIV/0!"},
                       {"1000", "1234567", "1,5", ""},
                       {"-12", "3", "4", "5"}};
    QTest::newRow("numbers true, the rest as shown") << "calc-formats" << QChar(u',') << formats << 0 << 0;
    // Only 2,5 and 1,5 change with the separator, being numbers written out anew from their
    // values. The currency cell keeps its comma because it lands as the text the sheet showed.
    Rows pointed = formats;
    pointed[0][0] = "2.5";
    pointed[2][2] = "1.5";
    QTest::newRow("a decimal point where the locale has one") << "calc-formats" << QChar(u'.') << pointed << 0 << 0;
    // Copied from D3:D4, D3 empty: Calc puts it at D3 of its table.
    QTest::newRow("from the copied corner, an empty first row kept")
        << "calc-formats-d3d4" << QChar(u',') << Rows{{""}, {"5"}} << 0 << 0;
    // Row 2 and column C hidden by hand, row 4 filtered out.
    QTest::newRow("hidden and filtered rows and a hidden column left out")
        << "calc-hidden" << QChar(u',') << Rows{{"11", "12", "14", "15"}, {"31", "32", "34", "35"}, {"51", "52", "54", "55"}}
        << 2 << 1;
    // C1:E5 of the same sheet: the block's corner is on the hidden column.
    QTest::newRow("a block starting on a hidden column")
        << "calc-hidden-c1e5" << QChar(u',') << Rows{{"14", "15"}, {"34", "35"}, {"54", "55"}} << 2 << 1;
    // B2:C3 merged over cells that still hold 23, 32 and 33.
    QTest::newRow("a merged cell in its top-left, the covered ones empty")
        << "calc-merge" << QChar(u',')
        << Rows{{"11", "12", "13", "14"}, {"21", "22", "", "24"}, {"31", "", "", "34"}, {"41", "42", "43", "44"}} << 0
        << 0;
    // The sheet of the case above without its first row and column, so the merged cell now sits in
    // the block's own corner.
    QTest::newRow("a block copied from B2 of a sheet")
        << "calc-merge-b2d4" << QChar(u',') << Rows{{"22", "", "24"}, {"", "", "34"}, {"42", "43", "44"}} << 0 << 0;
    // Most cells hold 1000 times their row plus their column, which shows what was left out: no
    // 2000s or 4000s and nothing from column 3, hence two hidden rows and one hidden column.
    QTest::newRow("hidden, filtered, merged and formatted together")
        << "calc-mixed" << QChar(u',')
        << Rows{{"1001", "1002", "1004", "1005", "1006"},
                {"3001", "3002", "3004", "3005", "3006"},
                {"2,5", "5002", "5004", "", "5006"},
                {"6001", "-7", "", "", "6006"}}
        << 2 << 1;
}

void tst_OdfTable::landsCalcsCopyAsTheSheetShowsIt()
{
    QFETCH(QString, capture);
    QFETCH(QChar, decimalSeparator);
    QFETCH(Rows, rows);
    QFETCH(int, hiddenRows);
    QFETCH(int, hiddenColumns);

    // The fetched variable hides the function of the same name, so the call needs the leading
    // colons.
    const SheetBlock read = readOf(::capture(capture), {1000, 1000, decimalSeparator});
    // Checked before the rows, so that a refused read is reported as such and not as a puzzling
    // difference in cells.
    QCOMPARE(read.refusal, SheetRefusal::None);
    QVERIFY(!read.read.tooLarge);
    QCOMPARE(rowsOf(read.read.block), rows);
    QCOMPARE(read.hiddenRows, hiddenRows);
    QCOMPARE(read.hiddenColumns, hiddenColumns);
    QVERIFY(read.shownElsewhere.empty());
}

// The 6 x 6 sheet and its 100 x 100 widening, copied whole: the same top-left,
// and every other cell of row r and column c the 1000 r + c it holds.
void tst_OdfTable::landsTheSameSheetAtEitherSize()
{
    const SheetBlock small = readOf(capture(QStringLiteral("calc-mixed")));
    const SheetBlock large = readOf(capture(QStringLiteral("calc-mixed-100")));
    QCOMPARE(large.refusal, SheetRefusal::None);
    // 100 columns less the hidden one, and below, 100 rows less the two hidden.
    QCOMPARE(large.read.block.columns, 99);
    QCOMPARE(large.read.block.rows, 98);
    QCOMPARE(large.hiddenRows, small.hiddenRows);
    QCOMPARE(large.hiddenColumns, small.hiddenColumns);
    // Cuts the small block's area out of the large one, so the cells with formats and merges are
    // compared with each other and need no second list of expected texts.
    const CellBlock corner = large.read.block.cells.copy(small.read.block.area());
    QCOMPARE(rowsOf(corner), rowsOf(small.read.block));
    // Rows 2 and 4 and column C are hidden.
    const auto sheetRow = [](int row) { return row < 2 ? 2 * row + 1 : row + 3; };
    // Turns a column of the block, from 0, into the sheet's number, from 1, stepping over the
    // hidden one: 0, 1, 2 become 1, 2, 4, and 98 becomes 100. Rows do the same over two gaps: 0,
    // 1, 2 become 1, 3, 5, and 97 becomes 100.
    const auto sheetColumn = [](int column) { return column < 2 ? column + 1 : column + 2; };
    // The first rows start to the right of the corner already compared, later ones at column 0.
    // Row 0, column 5 is sheet row 1, column 7, so 1007. Row 4, column 0 is 7001.
    for (int row = 0; row < 98; ++row)
        for (int column = row < small.read.block.rows ? small.read.block.columns : 0; column < 99; ++column)
            QCOMPARE(large.read.block.cells.text(column, row), QString::number(1000 * sheetRow(row) + sheetColumn(column)));
}

void tst_OdfTable::readsCellsAsTheFormatWritesThem_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("hiddenRows");
    QTest::addColumn<int>("hiddenColumns");

    // The digits are rearranged as text: 1E+15 becomes a 1 and fifteen zeros, 1.5e-05 becomes
    // 0,000015 and -0 loses its sign. Rounding to fifteen digits would turn the first into 0,3.
    QTest::newRow("true values exactly, never through a double")
        << row(float_("0.30000000000000004", "0,3") + float_("1E+15", "1E+15") + float_("-0", "0")
               + float_("1.5e-05", "0"))
        << Rows{{"0,30000000000000004", "1000000000000000", "0", "0,000015"}} << 0 << 0;
    // Three ways to have no usable value: one that does not parse, none at all, and a 0 that
    // stands beside the type error. The last must land as #VALUE!, not as 0.
    QTest::newRow("a number whose value is none lands as shown")
        << row(float_("junk", "12") + "<table:table-cell office:value-type=\"float\"><text:p>5</text:p></table:table-cell>"
               + "<table:table-cell office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\">"
                 "<text:p>#VALUE!</text:p></table:table-cell>")
        << Rows{{"12", "5", "#VALUE!"}} << 0 << 0;
    // Typed white space collapses to one space and disappears at a paragraph's start, while text:s
    // always counts, even there. So the second cell gives "x y z " with one space left at its end,
    // and the first keeps the space before b.
    QTest::newRow("paragraphs, spaces, tabs and breaks as ODF writes them")
        << row(string_("<text:p>a</text:p><text:p><text:s/>b<text:s text:c=\"2\"/>c</text:p>")
               + string_("<text:p>  x \n y <text:span>z</text:span>  </text:p>")
               + string_("<text:p>1<text:tab/>2<text:line-break/>3</text:p>"))
        << Rows{{"a\n b  c", "x y z ", "1\t2\n3"}} << 0 << 0;
    // The annotation holds a text:p of its own, so gathering every paragraph inside the cell would
    // give "note" and "7" on two lines.
    QTest::newRow("a comment is no part of the text")
        << row(string_("<office:annotation><text:p>note</text:p></office:annotation><text:p>7</text:p>"))
        << Rows{{"7"}} << 0 << 0;
    // Calc ends a table so: a million rows of a thousand cells, empty.
    QTest::newRow("repeated empty runs only move on")
        << "<table:table-column table:number-columns-repeated=\"1024\"/>"
               + row("<table:table-cell table:number-columns-repeated=\"1024\"/>", " table:number-rows-repeated=\"3\"")
               + row("<table:table-cell table:number-columns-repeated=\"2\"/>" + float_("4", "4"))
               + row("<table:table-cell table:number-columns-repeated=\"1024\"/>",
                     " table:number-rows-repeated=\"1048000\"")
        << Rows{{"4"}} << 0 << 0;
    // Both repeats apply together, giving two rows of 1, x, x. The shorter last row is filled up
    // with empty cells to the block's width.
    QTest::newRow("repeated values fill their rows and columns")
        << row(float_("1", "1") + "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\">"
                                  "<text:p>x</text:p></table:table-cell>",
               " table:number-rows-repeated=\"2\"")
               + row(float_("9", "9"))
        << Rows{{"1", "x", "x"}, {"1", "x", "x"}, {"9", "", ""}} << 0 << 0;
    // The run covers columns 1 to 3 and column 2 is hidden, so two copies land. The value 2.5 wins
    // over the shown 3, as for a single cell.
    QTest::newRow("a repeated value over a hidden column")
        << "<table:table-column/><table:table-column table:visibility=\"collapse\"/>"
               + row("<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" "
                     "office:value=\"2.5\"><text:p>3</text:p></table:table-cell>")
        << Rows{{"2,5", "2,5"}} << 0 << 1;
    // Groups and headers must be looked through without losing the position. Columns 2 and 3 are
    // filtered, leaving 1 and 4, and the hidden rows are the repeated pair plus the filtered one,
    // three in all.
    QTest::newRow("columns and rows in groups and headers, hidden or filtered")
        << "<table:table-column-group><table:table-header-columns><table:table-column/></table:table-header-columns>"
           "<table:table-column table:visibility=\"filter\" table:number-columns-repeated=\"2\"/>"
           "</table:table-column-group><table:table-column/>"
           "<table:table-header-rows>"
               + row(float_("1", "1") + float_("2", "2") + float_("3", "3") + float_("4", "4"))
               + "</table:table-header-rows><table:table-row-group>"
               + row(float_("5", "5"), R"( table:visibility="collapse" table:number-rows-repeated="2")")
               + row(float_("6", "6") + float_("7", "7") + float_("8", "8") + float_("9", "9"),
                     " table:visibility=\"filter\"")
               + "</table:table-row-group>" + row(float_("10", "10"))
        << Rows{{"1", "4"}, {"10", ""}} << 3 << 2;
    // Hidden rows at the block's end are no part of it, nor empty ones.
    QTest::newRow("the block ends at its last cell")
        << row(float_("1", "1")) + row("<table:table-cell/>", " table:visibility=\"collapse\"")
               + row("<table:table-cell/><table:table-cell/>")
        << Rows{{"1"}} << 0 << 0;
    // Nothing to show is still a successful read: the refusal stays None, the block is empty and
    // the hidden column is counted.
    QTest::newRow("cells only in a hidden column are nothing seen")
        << R"(<table:table-column table:visibility="collapse"/>)" + row(float_("1", "1")) + row(float_("2", "2"))
        << Rows{} << 0 << 1;
    // A repeated hidden row counts once for each repeat, so this is 3 and not 1.
    QTest::newRow("cells only in hidden rows are nothing seen")
        << row(float_("1", "1"), R"( table:visibility="collapse" table:number-rows-repeated="3")") << Rows{} << 3 << 0;
    // Covered cells keep their old value 5 in the file but land empty. Their repeat of 2 still has
    // to move the position, or the 2 would land in the second column and not the fourth.
    QTest::newRow("a covered cell's repeat moves on")
        << row("<table:table-cell table:number-columns-spanned=\"3\" office:value-type=\"float\" office:value=\"1\">"
               "<text:p>1</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated=\"2\" "
               "office:value-type=\"float\" office:value=\"5\"><text:p>5</text:p></table:covered-table-cell>"
               + float_("2", "2"))
        << Rows{{"1", "", "", "2"}} << 0 << 0;
    // An empty text between filled cells holds its place, while the empty cell before the first
    // filled one is outside the block.
    QTest::newRow("empty cells and empty texts are empty")
        << row("<table:table-cell/>" + float_("3", "3") + string_("<text:p/>") + float_("4", "4"))
        << Rows{{"3", "", "4"}} << 0 << 0;
}

void tst_OdfTable::readsCellsAsTheFormatWritesThem()
{
    QFETCH(QByteArray, table);
    QFETCH(Rows, rows);
    QFETCH(int, hiddenRows);
    QFETCH(int, hiddenColumns);

    const SheetBlock read = readOf(packageOf(table));
    QCOMPARE(read.refusal, SheetRefusal::None);
    QCOMPARE(rowsOf(read.read.block), rows);
    QCOMPARE(read.hiddenRows, hiddenRows);
    QCOMPARE(read.hiddenColumns, hiddenColumns);
}

void tst_OdfTable::startsAtTheCornerTheSettingsNameButCutsNothingOff_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<Rows>("rows");

    // 5 at C2 of the sheet, 6 at B3.
    QTest::newRow("at A1") << 0 << 0 << Rows{{"", "", ""}, {"", "", "5"}, {"", "6", ""}};
    // 5 is at column 2, row 1 counted from 0, and 6 at column 1, row 2. Less the corner (1, 1)
    // they land at (1, 0) and (0, 1).
    QTest::newRow("at B2") << 1 << 1 << Rows{{"", "5"}, {"6", ""}};
    // The corner C3 lies right of 6 and below 5, and starting there would lose both. The block
    // reaches back to the first filled column and row, so the result equals that for B2.
    QTest::newRow("right of and below a cell") << 2 << 2 << Rows{{"", "5"}, {"6", ""}};
}

void tst_OdfTable::startsAtTheCornerTheSettingsNameButCutsNothingOff()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(Rows, rows);

    // Empty cells lead each row so that the filled ones stand away from A1, and a read that
    // ignored the settings would give the same block for every corner.
    const QByteArray table = row("<table:table-cell table:number-columns-repeated=\"3\"/>")
                             + row("<table:table-cell table:number-columns-repeated=\"2\"/>" + float_("5", "5"))
                             + row("<table:table-cell/>" + float_("6", "6"));
    const SheetBlock read = readOf(zipOf({{"content.xml", contentOf(table)}, {"settings.xml", settingsOf(left, top)}}));
    QCOMPARE(read.refusal, SheetRefusal::None);
    QCOMPARE(rowsOf(read.read.block), rows);
}

void tst_OdfTable::findsTooLargeBeforeFilling_data()
{
    QTest::addColumn<QByteArray>("table");

    // Four against the limit of 3 set in the test, so this is the nearest size that no longer
    // fits.
    QTest::newRow("too many rows") << row(float_("1", "1")).repeated(4);
    QTest::newRow("too many columns") << row(float_("1", "1").repeated(4));
    // Two filled cells in all, but the block around them is four columns wide. It is the extent
    // that counts, not the number of cells.
    QTest::newRow("cells far apart")
        << row(float_("1", "1")) + row("<table:table-cell table:number-columns-repeated=\"3\"/>" + float_("1", "1"));
    // Walked cell by cell, either would take minutes.
    QTest::newRow("a value repeated a billion times across")
        << row("<table:table-cell table:number-columns-repeated=\"1000000000\" office:value-type=\"float\" "
               "office:value=\"7\"/>");
    QTest::newRow("a row of a value repeated a billion times")
        << row(float_("7", "7"), " table:number-rows-repeated=\"1000000000\"");
}

void tst_OdfTable::findsTooLargeBeforeFilling()
{
    QFETCH(QByteArray, table);

    const SheetBlock read = readOf(packageOf(table), {3, 3, u','});
    // Too large is not a refusal: the package is sound, so the refusal stays None and the tooLarge
    // flag tells the caller.
    QCOMPARE(read.refusal, SheetRefusal::None);
    QVERIFY(read.read.tooLarge);
    // No part of the block may come back with the flag set.
    QCOMPARE(read.read.block.columns, 0);
}

void tst_OdfTable::refusesHostilePackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<SheetRefusal>("refusal");

    const QByteArray one = row(float_("1", "1"));
    QTest::newRow("no zip") << QByteArray("<office:document-content/>") << SheetRefusal::Damaged;
    QTest::newRow("nothing") << QByteArray() << SheetRefusal::Damaged;
    // A zip without a comment ends in a record of 22 bytes through which its directory is found.
    // Taking off 30 removes the whole record.
    QTest::newRow("a zip cut short") << packageOf(one).chopped(30) << SheetRefusal::Damaged;
    // The content is good but stands under another name, so the entry must be looked up by name
    // and not taken as the first one.
    QTest::newRow("no content.xml") << zipOf({{"styles.xml", contentOf(one)}}) << SheetRefusal::Damaged;
    // Well-formed XML without a table is Damaged, not an empty block, which would look like a copy
    // of empty cells.
    QTest::newRow("no table") << zipOf({{"content.xml", "<office:document-content " + Namespaces + "/>"}})
                              << SheetRefusal::Damaged;
    // The cut goes past the 75 bytes of closing tags into the second row's cell. The first row is
    // complete by then and must still not be returned.
    QTest::newRow("XML cut short") << zipOf({{"content.xml", contentOf(one + one).chopped(120)}})
                                   << SheetRefusal::Damaged;
    QTest::newRow("nested past the parser's depth")
        << packageOf(row(string_("<text:p>" + QByteArray("<text:span>").repeated(100000) + "x"
                                 + QByteArray("</text:span>").repeated(100000) + "</text:p>")))
        << SheetRefusal::Damaged;
    // Each entity is ten of the one before: a is 10 characters, b 100, and i a billion. The
    // declaration contentOf writes is cut off with mid(38), because XML allows one only at the
    // very start and the DOCTYPE already follows the first.
    QTest::newRow("entities that expand a billion times")
        << zipOf({{"content.xml",
                   "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                   "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                   "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                   "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
                       + contentOf(row(string_("<text:p>&i;</text:p>"))).mid(38)}})
        << SheetRefusal::Damaged;
    // A converter that fails ends libxml2's read as if the file ended there.
    QTest::newRow("bytes its declared encoding cannot convert")
        << zipOf({{"content.xml", contentOf(one.repeated(3) + row(string_("<text:p>\xff\xfe\x0bo$y</text:p>")) + one.repeated(3))
                                      .replace("encoding=\"UTF-8\"", "encoding=\"EUC-JP\"")}})
        << SheetRefusal::Damaged;
    // 10 x 10 cells: at most 16 MiB of content.xml and a little more.
    const QByteArray bomb = contentOf(row("<table:table-cell/>").repeated(900000));
    // 900000 cells of 19 bytes make 17100000 bytes, over the 16777216 of 16 MiB. The cells are
    // empty, so it is the size of the XML that must stop the read, not the size of the block.
    QTest::newRow("a content.xml declared past the most read") << zipOf({{"content.xml", bomb}}) << SheetRefusal::OverLimit;
    QByteArray lying = zipOf({{"content.xml", bomb}});
    // Its declared size, in the local header and in the central directory, made small.
    const auto declare = [&lying](qsizetype at) { lying.replace(at, 4, QByteArray("\x10\x00\x00\x00", 4)); };
    // The archive has one entry, so its local header is at 0, with the uncompressed size 22 bytes
    // in. The new value is little-endian 16, and its explicit length of 4 is needed because a
    // plain literal would end at the first zero byte.
    declare(22);
    // In a central directory record the same size is 24 bytes from the signature. Both places must
    // agree, so that the mismatch is found by counting what is inflated and not by comparing
    // headers.
    declare(lying.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
    QTest::newRow("a content.xml inflating past its declared size") << lying << SheetRefusal::OverLimit;
    // 40000 pairs make 80000 columns. Since neighbours differ in visibility, they cannot be joined
    // into a few runs, and a list of them would grow with the input.
    QTest::newRow("hidden and visible columns alternating past any sheet's width")
        << packageOf(QByteArray(R"(<table:table-column/><table:table-column table:visibility="collapse"/>)").repeated(40000)
                     + one)
        << SheetRefusal::OverLimit;
    // A few bytes of XML ask for two million spaces, so the limit on content.xml does not help and
    // the text itself has to be measured.
    QTest::newRow("a cell's text past a mebibyte")
        << packageOf(row(string_("<text:p><text:s text:c=\"2000000\"/></text:p>"))) << SheetRefusal::OverLimit;
    // Each text is 1000001 characters, under the 1048576 of a mebibyte, so no single cell is
    // refused. The three together are what passes the limit.
    QTest::newRow("texts past what the grid holds, a space each in the XML")
        << packageOf(row(string_("<text:p><text:s text:c=\"1000000\"/>x</text:p>").repeated(3))) << SheetRefusal::OverLimit;
}

void tst_OdfTable::refusesHostilePackages()
{
    QFETCH(QByteArray, package);
    QFETCH(SheetRefusal, refusal);

    // Kept here, unlike in readOf, because the test checks afterwards how far the read went.
    SheetProgress progress;
    const SheetBlock read = OdfTable::read(package, {10, 10, u','}, progress);
    QCOMPARE(read.refusal, refusal);
    QCOMPARE(read.read.block.columns, 0);
    // A refusal alone would not show that the read stopped early. The bound does, with 64 KiB of
    // room for overshooting, and it must be asked for with the same limits as the read.
    QVERIFY(progress.done <= OdfTable::mostContentBytes({10, 10, u','}) + 65536);
}

void tst_OdfTable::countsProgressAndHeedsCancel()
{
    // 900 rows of 500 characters give over 450000 bytes of XML, so the 4096 allowed below is under
    // one percent of it.
    const QByteArray table = row(string_("<text:p>" + QByteArray(500, 'x') + "</text:p>")).repeated(900);
    const QByteArray package = packageOf(table);
    SheetProgress progress;
    QCOMPARE(OdfTable::read(package, Grid, progress).read.block.rows, 900);
    // The total is the size of content.xml unpacked, not of the zip, which is far smaller for such
    // repetitive text.
    QCOMPARE(progress.total, contentOf(table).size());
    // All but what follows the table, which is not read.
    QVERIFY(progress.done <= progress.total);
    QVERIFY(progress.done > progress.total - 4096);

    SheetProgress cancelled;
    // Set before the read begins, so the outcome does not depend on timing. The read must notice
    // it before counting any bytes, hence done stays 0.
    cancelled.cancelled = true;
    QCOMPARE(OdfTable::read(package, Grid, cancelled).refusal, SheetRefusal::Cancelled);
    QCOMPARE(cancelled.done, 0);
}

// Reading packages needs no window, so the test runs under a QCoreApplication and works without a
// display.
QTEST_GUILESS_MAIN(tst_OdfTable)
#include "tst_odftable.moc"
