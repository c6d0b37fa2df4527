#include "CellRows.h"
#include "rtl/DelimitedText.h"

#include <QTest>

class tst_DelimitedText : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatSpreadsheetsWrite_data();
    void readsWhatSpreadsheetsWrite();
    void keepsExactlyThePlainNumbersAsNumbers_data();
    void keepsExactlyThePlainNumbersAsNumbers();
    void detectsTheSeparator_data();
    void detectsTheSeparator();
    void quotesFieldsThatAnyReaderCouldSplit_data();
    void quotesFieldsThatAnyReaderCouldSplit();
    void whatIsWrittenReadsBackTheSame_data();
    void whatIsWrittenReadsBackTheSame();
    void stopsAtTheFirstRowOrColumnPastTheLimits_data();
    void stopsAtTheFirstRowOrColumnPastTheLimits();
};

void tst_DelimitedText::readsWhatSpreadsheetsWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("tabs, LF") << "1\t2\n3\t4" << "\t" << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CRLF and a last line end") << "1,2\r\n3,4\r\n" << "," << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CR alone") << "1\r2\r" << "," << Rows{{"1"}, {"2"}};
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF1;2\r\n") << ";" << Rows{{"1", "2"}};
    QTest::newRow("decimal commas beside semicolons") << "1,5;2\r\n" << ";" << Rows{{"1,5", "2"}};
    QTest::newRow("quoted separator") << "\"1,5\",2" << "," << Rows{{"1,5", "2"}};
    QTest::newRow("quoted quotes") << R"("say ""hi""",x)" << "," << Rows{{R"(say "hi")", "x"}};
    QTest::newRow("quoted line breaks") << "\"a\r\nb\",c\nd" << "," << Rows{{"a\r\nb", "c"}, {"d", ""}};
    QTest::newRow("empty fields and lines") << ",\n\n," << "," << Rows{{"", ""}, {"", ""}, {"", ""}};
    QTest::newRow("ragged rows, as wide as the longest") << "1\t2\t3\n4" << "\t" << Rows{{"1", "2", "3"}, {"4", "", ""}};
    QTest::newRow("a first line shorter than the rest") << "1\n2,3,4\n" << "," << Rows{{"1", "", ""}, {"2", "3", "4"}};
    QTest::newRow("a first line longer than the rest")
        << "1234567890,1234567890\n3\n4\n5\n6\n7\n8" << ","
        << Rows{{"1234567890", "1234567890"}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}, {"7", ""}, {"8", ""}};
    QTest::newRow("an empty last row") << "5\n\n" << "\t" << Rows{{"5"}, {""}};
    QTest::newRow("text after a closing quote") << R"("a""b"c,d)" << "," << Rows{{R"(a"bc)", "d"}};
    QTest::newRow("spaces kept") << " 7 ,$A" << "," << Rows{{" 7 ", "$A"}};
    QTest::newRow("nothing") << "" << "," << Rows{};
    QTest::newRow("one line end") << "\n" << "," << Rows{{""}};
    QTest::newRow("unclosed quote takes the rest") << "\"1,\n2" << "," << Rows{{"1,\n2"}};
}

void tst_DelimitedText::readsWhatSpreadsheetsWrite()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(Rows, rows);
    const DelimitedText::Parsed parsed = DelimitedText::parse(text, separator.front(), 1000, 1000);
    QCOMPARE(rowsOf(parsed.block), rows);
    QVERIFY(!parsed.tooLarge);
}

void tst_DelimitedText::keepsExactlyThePlainNumbersAsNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("number");
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("negative") << "-17" << true;
    QTest::newRow("largest") << "2147483647" << true;
    QTest::newRow("smallest") << "-2147483648" << true;
    QTest::newRow("one past the largest") << "2147483648" << false;
    QTest::newRow("one past the smallest") << "-2147483649" << false;
    QTest::newRow("eleven digits") << "99999999999" << false;
    QTest::newRow("twenty digits") << "12345678901234567890" << false;
    QTest::newRow("leading zero") << "007" << false;
    QTest::newRow("double zero") << "00" << false;
    QTest::newRow("negative zero") << "-0" << false;
    QTest::newRow("minus alone") << "-" << false;
    QTest::newRow("plus sign") << "+5" << false;
    QTest::newRow("trailing letter") << "12a" << false;
    QTest::newRow("second minus") << "1-2" << false;
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << false;
}

// Whether a field is kept as a number decides how much memory a large block
// takes; either way, every field reads back exactly as it was.
void tst_DelimitedText::keepsExactlyThePlainNumbersAsNumbers()
{
    QFETCH(QString, field);
    QFETCH(bool, number);
    const QString text = field + QStringLiteral(",x\n") + field;
    std::vector<DelimitedText::Parsed> parsed{DelimitedText::parse(text, u',', 10, 10)};
    const QByteArray latin1 = text.toLatin1();
    if (QString::fromLatin1(latin1) == text)
        parsed.push_back(DelimitedText::parse(QLatin1StringView(latin1), u',', 10, 10));
    for (const DelimitedText::Parsed &p : parsed) {
        QCOMPARE(rowsOf(p.block), (Rows{{field, "x"}, {field, ""}}));
        QCOMPARE(p.block.cells.number(0, 0).has_value(), number);
        QCOMPARE(p.block.cells.number(0, 1).has_value(), number);
    }
}

void tst_DelimitedText::detectsTheSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::newRow("tab") << "1,5\t2;3" << "\t";
    QTest::newRow("semicolon over the decimal comma") << "1,5;2" << ";";
    QTest::newRow("comma") << "1,2" << ",";
    QTest::newRow("quoted tab does not count") << "\"a\tb\",c" << ",";
    QTest::newRow("only the first line counts") << "1\n2\t3" << "\t";
    QTest::newRow("a single column reads as tab-separated") << "1\n2" << "\t";
}

void tst_DelimitedText::detectsTheSeparator()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QCOMPARE(DelimitedText::detectSeparator(text), separator.front());
}

void tst_DelimitedText::quotesFieldsThatAnyReaderCouldSplit_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << Rows{{"1", "-2"}, {"$A", " 3"}} << "," << "1,-2\r\n$A, 3\r\n";
    QTest::newRow("separator") << Rows{{"1,5", "2"}} << "," << "\"1,5\",2\r\n";
    QTest::newRow("comma in TSV") << Rows{{"1,5", "2"}} << "\t" << "\"1,5\"\t2\r\n";
    QTest::newRow("semicolon in CSV") << Rows{{"1;2"}} << "," << "\"1;2\"\r\n";
    QTest::newRow("tab in CSV") << Rows{{"a\tb", "c"}} << "," << "\"a\tb\",c\r\n";
    QTest::newRow("quote") << Rows{{"a\"b"}} << "," << "\"a\"\"b\"\r\n";
    QTest::newRow("line break") << Rows{{"a\nb"}} << "\t" << "\"a\nb\"\r\n";
    QTest::newRow("empty") << Rows{{"", ""}} << "," << ",\r\n";
}

void tst_DelimitedText::quotesFieldsThatAnyReaderCouldSplit()
{
    QFETCH(Rows, rows);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    const CellBlock block = blockOf(rows);
    QCOMPARE(QString::fromUtf8(DelimitedText::write(block.cells, block.area(), separator.front().toLatin1())), text);
}

void tst_DelimitedText::whatIsWrittenReadsBackTheSame_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("CSV") << ",";
    QTest::newRow("TSV") << "\t";
    QTest::newRow("semicolons") << ";";
}

void tst_DelimitedText::whatIsWrittenReadsBackTheSame()
{
    QFETCH(QString, separator);
    const Rows rows{{"1", "", "\"", "a,b;c\td"},
                    {QStringLiteral("\uFEFF"), "\r\n", "\r", " x "},
                    {"", "", "", ""},
                    {"пять", "\"\"", "007", "-0"}};
    QStringList first{QStringLiteral("\uFEFFmark")};
    for (const Rows &written : {rows, Rows{first}, Rows{{"5"}, {""}}}) {
        const CellBlock block = blockOf(written);
        const QString text = QString::fromUtf8(DelimitedText::write(block.cells, block.area(), separator.front().toLatin1()));
        QCOMPARE(rowsOf(DelimitedText::parse(text, separator.front(), 10, 10).block), written);
        // Whichever separator a reader finds in it.
        QCOMPARE(rowsOf(DelimitedText::parse(text, DelimitedText::detectSeparator(text), 10, 10).block), written);
    }
}

void tst_DelimitedText::stopsAtTheFirstRowOrColumnPastTheLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("fits exactly") << "1,2\n3,4\n" << false;
    QTest::newRow("a third row") << "1,2\n3,4\n5" << true;
    QTest::newRow("a third column") << "1,2,3" << true;
    QTest::newRow("an empty third column") << "1,2," << true;
    QTest::newRow("a huge text past the limits")
        << QString(QStringLiteral("1,2\n")).repeated(1'000'000) << true;
}

void tst_DelimitedText::stopsAtTheFirstRowOrColumnPastTheLimits()
{
    QFETCH(QString, text);
    QFETCH(bool, tooLarge);
    const DelimitedText::Parsed parsed = DelimitedText::parse(text, u',', 2, 2);
    QCOMPARE(parsed.tooLarge, tooLarge);
    QVERIFY(parsed.block.rows <= 2 && parsed.block.columns <= 2);
}

QTEST_GUILESS_MAIN(tst_DelimitedText)
#include "tst_delimitedtext.moc"
