#include "app/ClipboardTable.h"

#include "tests/rtl/CellRows.h"

#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QTest>

#include <memory>

namespace {

const QString CalcPackage = QStringLiteral(
    R"x(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)")x");
const QString CalcLink = QStringLiteral(R"x(application/x-openoffice-link;windows_formatname="Link")x");
const QString Gnumeric = QStringLiteral("application/x-gnumeric");
const QString Html = QStringLiteral("text/html");
const QString Utf8 = QStringLiteral("text/plain;charset=utf-8");

QByteArray captured(const QString &name)
{
    QFile file(QStringLiteral(CLIPBOARD_CAPTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no capture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// What the program that made `capture` offered, as a toolkit hands it over:
// each of its forms under the type it named.
std::unique_ptr<QMimeData> offered(const QString &capture)
{
    auto data = std::make_unique<QMimeData>();
    const auto add = [&](const QString &type, const char *suffix) {
        if (QFile::exists(QStringLiteral(CLIPBOARD_CAPTURES "/%1.%2").arg(capture, QLatin1StringView(suffix))))
            data->setData(type, captured(capture + u'.' + QLatin1StringView(suffix)));
    };
    if (capture.startsWith(u"calc")) {
        add(CalcPackage, "package");
        add(CalcLink, "link");
    }
    if (capture.startsWith(u"gnumeric"))
        add(Gnumeric, "xml");
    add(Html, "html");
    data->setText(QString::fromUtf8(captured(capture + QStringLiteral(".txt"))));
    return data;
}

// The top-left cells of what lands, as many as `expected` shows.
Rows corner(const CellBlock &block, const Rows &expected)
{
    Rows rows;
    for (int row = 0; row < expected.size() && row < block.rows; ++row) {
        QStringList texts;
        for (int column = 0; column < expected.at(row).size() && column < block.columns; ++column)
            texts << block.cells.text(column, row);
        rows << texts;
    }
    return rows;
}

} // namespace

class tst_ClipboardTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aSelectionLandsAsItsCellsHoldThemAtEverySize_data();
    void aSelectionLandsAsItsCellsHoldThemAtEverySize();
    void textOnlyReadsTheTextWhateverElseIsOffered();
};

void tst_ClipboardTable::initTestCase()
{
    // The spreadsheets were seen in a Russian locale, as the user is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void tst_ClipboardTable::aSelectionLandsAsItsCellsHoldThemAtEverySize_data()
{
    QTest::addColumn<QString>("capture");
    QTest::addColumn<Rows>("cells"); // the top-left cells that land
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("hiddenRows");
    QTest::addColumn<int>("hiddenColumns");

    // 1001…6006 by row and column; rows 2 and 4 and column C hidden (4 by a
    // filter), D5:E6 merged over values, 2.5 shown rounded as 3, -7 shown as a red 7.
    const Rows mixed{{"1001", "1002", "1004", "1005", "1006"},
                     {"3001", "3002", "3004", "3005", "3006"},
                     {"2,5", "5002", "5004", "", "5006"},
                     {"6001", "-7", "", "", "6006"}};
    QTest::newRow("Calc: hidden, merged, rounded, red") << "calc-mixed" << mixed << QSize(5, 4) << 2 << 1;
    QTest::newRow("Calc: the same at 100 x 100") << "calc-mixed-100" << mixed << QSize(99, 98) << 2 << 1;
    QTest::newRow("gnumeric: hidden, merged, rounded, red") << "gnumeric-mixed" << mixed << QSize(5, 4) << 2 << 1;
    QTest::newRow("gnumeric: the same at 100 x 100") << "gnumeric-mixed-100" << mixed << QSize(99, 98) << 2 << 1;
    // True numbers where a number format shows them, the shown text of the rest.
    const Rows formats{{"2,5", "-7", "007", "05.01.2027"},
                       {"50%", QStringLiteral("12,50 ₽"), QStringLiteral("ИСТИНА"), "#DIV/0!"},
                       {"1000", "1234567", "1,5", ""},
                       {"-12", "3", "4", "5"}};
    QTest::newRow("Calc: formats") << "calc-formats" << formats << QSize(4, 4) << 0 << 0;
    // gnumeric's XML holds no shown text: its plain text gives it, in place.
    QTest::newRow("gnumeric: formats")
        << "gnumeric-formats"
        << Rows{{"2,5", "-7", "007", "05.01.2027"},
                {"50%", QStringLiteral("12,50 ₽"), QStringLiteral("ИСТИНА"), QStringLiteral("#Деление на 0!")},
                {"1000", "1234567", "1,5", ""},
                {"-12", "3", "4", "5"}}
        << QSize(4, 4) << 0 << 0;
    QTest::newRow("Calc: a block whose first row is empty")
        << "calc-formats-d3d4" << Rows{{""}, {"5"}} << QSize(1, 2) << 0 << 0;
    // A browser's table where its text agrees: empty cells kept in place.
    QTest::newRow("chromium: empty cells, a merge, a line break")
        << "chromium-page"
        << Rows{{"", "", "9", "1"}, {"10", "11", "", "12"}, {"1\n2", QStringLiteral("1\u00A0234"), QStringLiteral("\u22124"), "5"}}
        << QSize(4, 5) << 0 << 0;
}

// Each source read in its full form by the one rule, whatever the block's size.
void tst_ClipboardTable::aSelectionLandsAsItsCellsHoldThemAtEverySize()
{
    QFETCH(QString, capture);
    QFETCH(Rows, cells);
    QFETCH(QSize, size);
    QFETCH(int, hiddenRows);
    QFETCH(int, hiddenColumns);
    const ClipboardTable::Pastable pasted = ClipboardTable::pastable(*offered(capture));
    const CellBlock &block = pasted.cells ? *pasted.cells : *pasted.table;
    QCOMPARE(corner(block, cells), cells);
    QCOMPARE(QSize(block.columns, block.rows), size);
    QCOMPARE(pasted.hiddenRows, hiddenRows);
    QCOMPARE(pasted.hiddenColumns, hiddenColumns);
}

void tst_ClipboardTable::textOnlyReadsTheTextWhateverElseIsOffered()
{
    const ClipboardTable::Pastable pasted
        = ClipboardTable::pastable(*offered(QStringLiteral("calc-mixed")), ClipboardTable::Reading::TextOnly);
    QVERIFY(!pasted.cells && !pasted.table);
    QCOMPARE(pasted.utf16, QString::fromUtf8(captured(QStringLiteral("calc-mixed.txt"))));
}

QTEST_GUILESS_MAIN(tst_ClipboardTable)
#include "tst_clipboardtable.moc"
