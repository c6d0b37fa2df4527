/*
 * Exercises reading and writing of delimited text such as CSV and TSV. parse() turns a text and a
 * separator into a block of cells, detect() picks the separator from the text and a preferred one,
 * and write() turns cells back into bytes. The tables pair texts with the rows they should give,
 * and rowsOf() and blockOf() convert between blocks and those rows. The round-trip test joins all
 * three: what write() produces must survive parse(), with the known separator as well as the
 * detected one.
 */
#include "CellRows.h"
#include "rtl/DelimitedText.h"

#include <QTest>

#include <algorithm>

class tst_DelimitedText : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatSpreadsheetsWrite_data();
    void readsWhatSpreadsheetsWrite();
    void keepsExactlyThePlainNumbersAsNumbers_data();
    void keepsExactlyThePlainNumbersAsNumbers();
    void readsTheLinesAsAWholeSay_data();
    void readsTheLinesAsAWholeSay();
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
    // The last line end closes row two and does not open a third. A row appears after it only if
    // something follows, if only another line end.
    QTest::newRow("CRLF and a last line end") << "1,2\r\n3,4\r\n" << "," << Rows{{"1", "2"}, {"3", "4"}};
    QTest::newRow("CR alone") << "1\r2\r" << "," << Rows{{"1"}, {"2"}};
    // The mark is dropped, so the first field is "1" and still counts as a number.
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF1;2\r\n") << ";" << Rows{{"1", "2"}};
    QTest::newRow("decimal commas beside semicolons") << "1,5;2\r\n" << ";" << Rows{{"1,5", "2"}};
    QTest::newRow("quoted separator") << "\"1,5\",2" << "," << Rows{{"1,5", "2"}};
    QTest::newRow("quoted quotes") << R"("say ""hi""",x)" << "," << Rows{{R"(say "hi")", "x"}};
    QTest::newRow("quoted line breaks") << "\"a\r\nb\",c\nd" << "," << Rows{{"a\r\nb", "c"}, {"d", ""}};
    // Three lines, the middle one blank. The blank line still gives a row, padded to the two
    // columns of the others.
    QTest::newRow("empty fields and lines") << ",\n\n," << "," << Rows{{"", ""}, {"", ""}, {"", ""}};
    QTest::newRow("ragged rows, as wide as the longest") << "1\t2\t3\n4" << "\t" << Rows{{"1", "2", "3"}, {"4", "", ""}};
    QTest::newRow("a first line shorter than the rest") << "1\n2,3,4\n" << "," << Rows{{"1", "", ""}, {"2", "3", "4"}};
    // Anything sized from the first line falls short here: it takes 22 of the 33 characters, which
    // suggests one or two rows where there are seven.
    QTest::newRow("a first line longer than the rest")
        << "1234567890,1234567890\n3\n4\n5\n6\n7\n8" << ","
        << Rows{{"1234567890", "1234567890"}, {"3", ""}, {"4", ""}, {"5", ""}, {"6", ""}, {"7", ""}, {"8", ""}};
    // The second line end closes an empty row, so it must not be taken for a mere end of the text.
    QTest::newRow("an empty last row") << "5\n\n" << "\t" << Rows{{"5"}, {""}};
    // The doubled quote gives one quote and the next one closes the quoted part, after which plain
    // characters still join the same field.
    QTest::newRow("text after a closing quote") << R"("a""b"c,d)" << "," << Rows{{R"(a"bc)", "d"}};
    QTest::newRow("spaces kept") << " 7 ,$A" << "," << Rows{{" 7 ", "$A"}};
    // An empty text has no rows at all, while a lone line end, in the next case, makes one empty
    // row.
    QTest::newRow("nothing") << "" << "," << Rows{};
    QTest::newRow("one line end") << "\n" << "," << Rows{{""}};
    // Inside an open quote neither the comma nor the line break parts anything, and the end of the
    // text closes the field without an error.
    QTest::newRow("unclosed quote takes the rest") << "\"1,\n2" << "," << Rows{{"1,\n2"}};
}

void tst_DelimitedText::readsWhatSpreadsheetsWrite()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(Rows, rows);
    // The limits are far above the tables' sizes, so tooLarge must stay false.
    const BlockRead parsed = DelimitedText::parse(text, separator.front(), 1000, 1000);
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
    // Too big even for a signed 64-bit integer, so adding up the digits in one and checking the
    // range at the end would not be enough.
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
    // The field stands once before a separator and once at the very end of the text, as the two
    // ends may be found in different ways.
    const QString text = field + QStringLiteral(",x\n") + field;
    std::vector<BlockRead> parsed{DelimitedText::parse(text, u',', 10, 10)};
    const QByteArray latin1 = text.toLatin1();
    // Characters outside Latin-1 do not survive the conversion, so only texts that come back
    // unchanged are also parsed from single-byte characters. The Arabic-Indic row runs through the
    // QString form alone.
    if (QString::fromLatin1(latin1) == text)
        parsed.push_back(DelimitedText::parse(QLatin1StringView(latin1), u',', 10, 10));
    for (const BlockRead &p : parsed) {
        // The extra parentheses keep the commas between the braces from being read as separate
        // macro arguments.
        QCOMPARE(rowsOf(p.block), (Rows{{field, "x"}, {field, ""}}));
        QCOMPARE(p.block.cells.plainNumber(0, 0).has_value(), number);
        QCOMPARE(p.block.cells.plainNumber(0, 1).has_value(), number);
    }
}

namespace {

// Reads a text as if its separator were unknown: detect() chooses with the preferred one as a hint
// and parse() uses the result. The limits of 100 lie well above the texts given to it here, so a
// cut-off result is not expected.
Rows detectedAndRead(const QString &text, QChar preferred)
{
    return rowsOf(DelimitedText::parse(text, DelimitedText::detect(text, preferred), 100, 100).block);
}

} // namespace

void tst_DelimitedText::readsTheLinesAsAWholeSay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<Rows>("rows");
    // The tab parts both lines in two, while the comma and the semicolon occur only in the first,
    // so the tab wins although the comma is preferred.
    QTest::newRow("tab") << "1,5\t2;3\n4\t5" << "," << Rows{{"1,5", "2;3"}, {"4", "5"}};
    QTest::newRow("semicolon beside decimal commas") << "1,5;2\n3;4,25" << "\t" << Rows{{"1,5", "2"}, {"3", "4,25"}};
    QTest::newRow("comma") << "1,2,3\n4,5,6" << "\t" << Rows{{"1", "2", "3"}, {"4", "5", "6"}};
    // With "x" beside it the comma cannot be a decimal mark on that line, so it separates on the
    // first line too.
    QTest::newRow("a field that is no number makes a comma separate")
        << "1,5\nx,2" << "\t" << Rows{{"1", "5"}, {"x", "2"}};
    // As a Russian-locale spreadsheet copies a column of fractions.
    QTest::newRow("decimal commas stay in their numbers") << "1,5\n-2,25\n3,5\n" << "\t"
                                                           << Rows{{"1,5"}, {"-2,25"}, {"3,5"}};
    // A decimal comma never parts a number, whatever stands on the other lines.
    QTest::newRow("decimal commas beside an integer") << "1,5\n2\n3,25" << "\t" << Rows{{"1,5"}, {"2"}, {"3,25"}};
    // No-break spaces group the digits here and must not stop the field from counting as a number,
    // nor must the U+2212 minus sign in the next case.
    QTest::newRow("decimal commas grouped by no-break spaces")
        << QStringLiteral("1\u00A0234,5\n2\u00A0000") << "\t" << Rows{{QStringLiteral("1\u00A0234,5")}, {QStringLiteral("2\u00A0000")}};
    QTest::newRow("decimal commas with a minus sign")
        << QStringLiteral("\u22121,5\n2,5") << "\t" << Rows{{QStringLiteral("\u22121,5")}, {"2,5"}};
    QTest::newRow("a header above decimal commas") << "Сумма\n1,5\n2,5" << "\t" << Rows{{"Сумма"}, {"1,5"}, {"2,5"}};
    QTest::newRow("a decimal comma beside a decimal point") << "1,5\n2.5" << "\t" << Rows{{"1,5"}, {"2.5"}};
    // The comma gives two fields on one line and one on the other, so it is no separator and both
    // lines stay whole.
    QTest::newRow("commas that part lines unalike part none") << "a,b\nc" << "\t" << Rows{{"a,b"}, {"c"}};
    // The same kind of lines are read both ways, depending on the preferred separator: with a tab
    // the numbers stay whole, and with a comma, a few cases below, they are parted.
    QTest::newRow("two numbers a line outside a .csv stay whole") << "1,2\n3,4" << "\t" << Rows{{"1,2"}, {"3,4"}};
    QTest::newRow("thousands' commas stay in their numbers") << "1,000\n12,345,678" << ";"
                                                              << Rows{{"1,000"}, {"12,345,678"}};
    // The gap may be one space or two, and the decimal commas stay inside the numbers.
    QTest::newRow("decimal commas apart by spaces") << "1,5  -2,25\n3,5 4,0\n" << "\t"
                                                     << Rows{{"1,5", "-2,25"}, {"3,5", "4,0"}};
    QTest::newRow("a .csv's comma parts two numbers") << "1,5\n2,5" << "," << Rows{{"1", "5"}, {"2", "5"}};
    QTest::newRow("a quoted semicolon in comma rows of a .tsv")
        << "-1,\"a;b\"\n2,3" << "\t" << Rows{{"-1", "a;b"}, {"2", "3"}};
    // The comma gives three fields on each line, the semicolon two and then one, so the even split
    // decides.
    QTest::newRow("a comma CSV with a semicolon in its first row")
        << "a;b,1,2\n3,4,5" << "," << Rows{{"a;b", "1", "2"}, {"3", "4", "5"}};
    // A quote opens a quoted field only at its start; here it follows the 5 and is an ordinary
    // character.
    QTest::newRow("a quote inside an unquoted field") << "5\" screen,10\n1,2" << ","
                                                       << Rows{{"5\" screen", "10"}, {"1", "2"}};
    QTest::newRow("quoted tab does not count") << "\"a\tb\",c\n1,2" << "\t" << Rows{{"a\tb", "c"}, {"1", "2"}};
    QTest::newRow("a tie goes to the comma of a .csv") << "1;2,3\n4;5,6" << "," << Rows{{"1;2", "3"}, {"4;5", "6"}};
    QTest::newRow("a tie goes to the tab of a .tsv") << "1\t2,3\n4\t5,6" << "\t" << Rows{{"1", "2,3"}, {"4", "5,6"}};
    // The semicolon gives 3, 3, 2 and 1 fields and the comma parts only the last line, so the
    // semicolon is chosen although the comma is preferred.
    QTest::newRow("no even split: the most lines agreeing")
        << "1;2;3\n4;5;6\n7;8\n9,10" << "," << Rows{{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", ""}, {"9,10", "", ""}};
    QTest::newRow("blank lines do not spoil an even split") << "1;2,5\n\n3;4" << ","
                                                              << Rows{{"1", "2,5"}, {"", ""}, {"3", "4"}};
    // The hint line names the separator and gives no row of its own.
    QTest::newRow("sep= names the separator") << "sep=;\r\n1,5;2\r\n" << "," << Rows{{"1,5", "2"}};
    QTest::newRow("sep= after a byte-order mark") << QStringLiteral("\uFEFFsep=|\n1|2") << "," << Rows{{"1", "2"}};
    QTest::newRow("sep= in capitals") << "SEP=;\n1,5;2" << "," << Rows{{"1,5", "2"}};
    QTest::newRow("sep= with spaces after it") << "sep=; \r\n1,5;2" << "\t" << Rows{{"1,5", "2"}};
    // With more text after the separator the line is data, so it appears in the result as a row.
    QTest::newRow("sep= followed by more is no hint") << "sep=;x\n1" << "," << Rows{{"sep=", "x"}, {"1", ""}};
    QTest::newRow("numbers apart by spaces, as numpy writes them")
        << "1 -2 3\n4 5 6\n" << "\t" << Rows{{"1", "-2", "3"}, {"4", "5", "6"}};
    // Spaces at either end of a line and runs of them between numbers make no empty fields.
    QTest::newRow("a matrix printed in a terminal")
        << "   1   -20\n  300  4  \n" << "\t" << Rows{{"1", "-20"}, {"300", "4"}};
    QTest::newRow("numpy's default format")
        << "1.000000000000000000e+00 -2.5e-01\n" << "," << Rows{{"1.000000000000000000e+00", "-2.5e-01"}};
    // A space separates only if every line then holds several numbers; the lone 3 rules that out
    // for the line above it as well.
    QTest::newRow("one number on a line keeps every line whole") << "1 2\n3\n" << "\t" << Rows{{"1 2"}, {"3"}};
    QTest::newRow("words with spaces stay one cell") << "1 apple\n2 pears" << "\t" << Rows{{"1 apple"}, {"2 pears"}};
    QTest::newRow("a single column") << "1\n2" << "," << Rows{{"1"}, {"2"}};
}

// Whatever the order of its lines, a text means the same: each row read as before.
void tst_DelimitedText::readsTheLinesAsAWholeSay()
{
    QFETCH(QString, text);
    QFETCH(QString, preferred);
    QFETCH(Rows, rows);
    QCOMPARE(detectedAndRead(text, preferred.front()), rows);

    // A hint or a byte-order mark has its meaning only at the start of the text, so these cases
    // cannot be turned round.
    if (text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) || text.startsWith(QChar(0xFEFF)))
        return;
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Splitting at line feeds would leave stray carriage returns, and the split drops blank lines
    // that the expected rows still contain. A single line has no order to change.
    if (lines.size() < 2 || text.contains(u'\r') || text.contains(QLatin1String("\n\n")))
        return;
    std::reverse(lines.begin(), lines.end());
    // Short rows are padded to the same width wherever they stand, so reversing whole rows gives
    // the expected result.
    Rows reversed = rows;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(detectedAndRead(lines.join(u'\n'), preferred.front()), reversed);
}

void tst_DelimitedText::quotesFieldsThatAnyReaderCouldSplit_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << Rows{{"1", "-2"}, {"$A", " 3"}} << "," << "1,-2\r\n$A, 3\r\n";
    QTest::newRow("separator") << Rows{{"1,5", "2"}} << "," << "\"1,5\",2\r\n";
    // Any of the usual separators is quoted, not just the one in use, since a reader that guesses
    // might split at the comma.
    QTest::newRow("comma in TSV") << Rows{{"1,5", "2"}} << "\t" << "\"1,5\"\t2\r\n";
    QTest::newRow("semicolon in CSV") << Rows{{"1;2"}} << "," << "\"1;2\"\r\n";
    QTest::newRow("tab in CSV") << Rows{{"a\tb", "c"}} << "," << "\"a\tb\",c\r\n";
    QTest::newRow("quote") << Rows{{"a\"b"}} << "," << "\"a\"\"b\"\r\n";
    QTest::newRow("line break") << Rows{{"a\nb"}} << "\t" << "\"a\nb\"\r\n";
    QTest::newRow("empty") << Rows{{"", ""}} << "," << ",\r\n";
    // Bare, this line would be "sep=,", which is exactly a hint for the comma, and the row would
    // vanish on reading.
    QTest::newRow("a first field like a separator hint") << Rows{{"sep=", ""}} << "," << "\"sep=\",\r\n";
    QTest::newRow("the same in capitals") << Rows{{"SEP=", ""}} << "," << "\"SEP=\",\r\n";
    // Alone in its column this would be taken for two numbers apart by a space. In the next case
    // the tab already settles the separator, so the quotes are not needed.
    QTest::newRow("spaces in a single column") << Rows{{"1 2"}} << "\t" << "\"1 2\"\r\n";
    QTest::newRow("spaces beside other columns") << Rows{{"1 2", "3"}} << "\t" << "1 2\t3\r\n";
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
    // Fields that are hard to keep intact: a hint as the very first one, empty ones, a lone quote,
    // three separators together, bare line breaks, a wholly empty row and texts that merely
    // resemble numbers.
    const Rows rows{{"sep=;", "", "\"", "a,b;c\td"},
                    {QStringLiteral("\uFEFF"), "\r\n", "\r", " x "},
                    {"", "", "", ""},
                    {"пять", "\"\"", "007", "-0"}};
    // Written bare at the start of the text, the first character would be dropped as a byte-order
    // mark.
    QStringList first{QStringLiteral("\uFEFFmark")};
    const Rows column{{"1 2"}, {"3 4"}};
    // The small blocks each depend on their position or shape: an empty last row, a column of
    // numbers with spaces, and a first field that resembles a hint, with and without a second
    // column.
    for (const Rows &written : {rows, Rows{first}, Rows{{"5"}, {""}}, column, Rows{{"sep=,"}}, Rows{{"sep=", ""}}}) {
        const CellBlock block = blockOf(written);
        const QString text = QString::fromUtf8(DelimitedText::write(block.cells, block.area(), separator.front().toLatin1()));
        QCOMPARE(rowsOf(DelimitedText::parse(text, separator.front(), 10, 10).block), written);
        // Whichever separator a reader prefers.
        for (const QChar preferred : {u'\t', u',', u';'})
            QCOMPARE(detectedAndRead(text, preferred), written);
    }
}

void tst_DelimitedText::stopsAtTheFirstRowOrColumnPastTheLimits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooLarge");
    // The last line end does not count as a third row, so a text of exactly two by two is
    // accepted.
    QTest::newRow("fits exactly") << "1,2\n3,4\n" << false;
    QTest::newRow("a third row") << "1,2\n3,4\n5" << true;
    QTest::newRow("a third column") << "1,2,3" << true;
    // The column past the limit is empty but still counts, because the comma has opened it.
    QTest::newRow("an empty third column") << "1,2," << true;
    // Four million characters, although the third row begins after the first eight and already
    // settles the answer.
    QTest::newRow("a huge text past the limits")
        << QString(QStringLiteral("1,2\n")).repeated(1'000'000) << true;
}

void tst_DelimitedText::stopsAtTheFirstRowOrColumnPastTheLimits()
{
    QFETCH(QString, text);
    QFETCH(bool, tooLarge);
    const BlockRead parsed = DelimitedText::parse(text, u',', 2, 2);
    QCOMPARE(parsed.tooLarge, tooLarge);
    // Even a text that is too large gives a block within the limits, so a caller may rely on its
    // size either way.
    QVERIFY(parsed.block.rows <= 2 && parsed.block.columns <= 2);
}

// As in the other test file, main() comes without a GUI and the moc include has to follow the
// class.
QTEST_GUILESS_MAIN(tst_DelimitedText)
#include "tst_delimitedtext.moc"
