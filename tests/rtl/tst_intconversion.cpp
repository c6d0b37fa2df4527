/*
 * Runs StrToInt and IntToStr over tables of texts and values. Qt Test pairs each slot with the one
 * of the same name ending in _data, runs that first to fill the table, then calls the test once
 * per row, where QFETCH reads the columns by name. Accepted texts are compared by value, refused
 * ones by the exact message of the EConvertError they raise. The cases share no state, so a row
 * can be added or moved freely.
 */
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

class tst_IntConversion : public QObject
{
    Q_OBJECT

private slots:
    void acceptsIntegerText_data();
    void acceptsIntegerText();
    void refusesWithTheTextQuoted_data();
    void refusesWithTheTextQuoted();
    void namesALongTextByItsBeginning_data();
    void namesALongTextByItsBeginning();
    void writesPlainDecimal_data();
    void writesPlainDecimal();
};

void tst_IntConversion::acceptsIntegerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("digits") << "42" << 42;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("plus sign") << "+3" << 3;
    QTest::newRow("minus sign") << "-17" << -17;
    QTest::newRow("leading zeros") << "007" << 7;
    // Zeros in front do not count against the range, so a limit on the text's length would wrongly
    // refuse this.
    QTest::newRow("many leading zeros keep range") << "-0000000000002147483648" << std::numeric_limits<int>::min();
    QTest::newRow("leading spaces") << "   7" << 7;
    QTest::newRow("spaces before sign") << "  -7" << -7;
    QTest::newRow("largest decimal") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest decimal") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("dollar hex") << "$A" << 10;
    QTest::newRow("x hex") << "x1f" << 31;
    QTest::newRow("X hex") << "XfF" << 255;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0X7fffffff" << std::numeric_limits<int>::max();
    // Hex is taken as a 32-bit pattern, not as a quantity: $80000000 is 2147483648 unsigned, and
    // with the top bit as the sign it is -2147483648.
    QTest::newRow("hex high bit is negative") << "$80000000" << std::numeric_limits<int>::min();
    QTest::newRow("hex all ones is minus one") << "$FFFFFFFF" << -1;
    QTest::newRow("hex leading zeros") << "$000000000001" << 1;
    QTest::newRow("negated hex") << "-$A" << -10;
    // The sign applies to the value after wrapping: $FFFFFFFF is -1, so its negation is 1.
    QTest::newRow("negated all-ones hex wraps") << "-$FFFFFFFF" << 1;
    // The smallest int has no positive counterpart, so negating it comes back to itself modulo 2
    // to the 32nd.
    QTest::newRow("negated high-bit hex wraps") << "-0x80000000" << std::numeric_limits<int>::min();
    QTest::newRow("spaces, sign and hex") << " +x0" << 0;
}

void tst_IntConversion::acceptsIntegerText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

void tst_IntConversion::refusesWithTheTextQuoted_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "   ";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("space after sign") << "- 1";
    QTest::newRow("trailing space") << "7 ";
    QTest::newRow("leading tab") << "\t7";
    // U+00A0 counts as a space in Unicode but is not skipped here, unlike the plain spaces in the
    // accepted table.
    QTest::newRow("leading no-break space") << QStringLiteral("\u00A07");
    QTest::newRow("decimal point") << "3.0";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("digit grouping") << "1 000";
    // Decimals past the range are refused, where hex of the same size, $80000000, wraps to a
    // negative.
    QTest::newRow("one past largest") << "2147483648";
    QTest::newRow("one past smallest") << "-2147483649";
    QTest::newRow("huge") << "99999999999999999999999999";
    QTest::newRow("dollar alone") << "$";
    QTest::newRow("0x alone") << "0x";
    QTest::newRow("x alone") << "-x";
    // This needs 33 bits. Keeping the low 32 would give 0, so it has to be refused.
    QTest::newRow("hex past 32 bits") << "$100000000";
    QTest::newRow("hex digit in decimal") << "1A";
    QTest::newRow("bad hex digit") << "$G";
    QTest::newRow("hex prefix after zeros") << "00x1";
    // Unicode calls these digits too, so a check such as QChar::isDigit would let them in.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663");
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF17");
    QTest::newRow("cyrillic") << QStringLiteral("пять");
    QTest::newRow("markup") << "<b>1</b>";
}

void tst_IntConversion::refusesWithTheTextQuoted()
{
    QFETCH(QString, text);
    try {
        (void)StrToInt(text);
        // Reached when StrToInt returns without throwing. QFAIL then records the failure and
        // leaves the function.
        QFAIL("accepted");
    } catch (const EConvertError &error) {
        QCOMPARE(error.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void tst_IntConversion::namesALongTextByItsBeginning_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("200 characters, whole") << QString(200, u'7') << QString(200, u'7');
    QTest::newRow("201 characters, by 200") << QString(201, u'7') << QString(200, u'7') + QStringLiteral("…");
    // The emoji is two UTF-16 units, so the text is 201 long and a cut at 200 would leave half of
    // the pair. The quote stops at 199 instead.
    QTest::newRow("a pair at the cut kept whole")
        << QString(199, u'7') + QStringLiteral("\U0001F600") << QString(199, u'7') + QStringLiteral("…");
}

// A box laid out around a million characters would hold the window.
void tst_IntConversion::namesALongTextByItsBeginning()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    try {
        (void)StrToInt(text);
        QFAIL("accepted");
    } catch (const EConvertError &error) {
        QCOMPARE(error.Message(), QStringLiteral("'%1' is not a valid integer value").arg(quoted));
    }
}

void tst_IntConversion::writesPlainDecimal_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("positive has no sign") << 18 << "18";
    QTest::newRow("negative") << -5 << "-5";
    // Writing the sign and then the negated value would overflow int here.
    QTest::newRow("smallest") << std::numeric_limits<int>::min() << "-2147483648";
    QTest::newRow("largest, no grouping") << std::numeric_limits<int>::max() << "2147483647";
}

void tst_IntConversion::writesPlainDecimal()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(IntToStr(value), text);
}

// Needs no display, as it starts a QCoreApplication. The moc file is included because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_IntConversion)
#include "tst_intconversion.moc"
