#include "rtl/RandomSource.h"

#include <QTest>

#include <array>
#include <numeric>
#include <stdexcept>

class tst_RandomSource : public QObject
{
    Q_OBJECT

private slots:
    void drawsStayBelowTheBound_data();
    void drawsStayBelowTheBound();
    void digitsAreEvenlySpread();
    void reseedingRightAwayStartsAnotherSequence();
    void refusesNonPositiveBound();
};

void tst_RandomSource::drawsStayBelowTheBound_data()
{
    QTest::addColumn<int>("bound");
    QTest::newRow("one") << 1;
    QTest::newRow("seven") << 7;
    QTest::newRow("ten") << 10;
}

void tst_RandomSource::drawsStayBelowTheBound()
{
    QFETCH(int, bound);
    ClockSeededRandom random;
    random.Randomize();
    for (int i = 0; i < 10000; ++i) {
        const int draw = random.Random(bound);
        QVERIFY2(draw >= 0 && draw < bound, qPrintable(QString::number(draw)));
    }
}

// Chi-square over 100 000 digits. With 9 degrees of freedom a fair source
// exceeds 50 about once in ten million runs; a biased one (such as a
// modulo of a small range) exceeds it at once.
void tst_RandomSource::digitsAreEvenlySpread()
{
    constexpr int draws = 100000;
    ClockSeededRandom random;
    random.Randomize();
    std::array<int, 10> counts{};
    for (int i = 0; i < draws; ++i)
        ++counts.at(static_cast<std::size_t>(random.Random(10)));
    constexpr double expected = draws / 10.0;
    const double chiSquare = std::accumulate(counts.begin(), counts.end(), 0.0, [](double sum, int count) {
        return sum + (count - expected) * (count - expected) / expected;
    });
    QVERIFY2(chiSquare < 50, qPrintable(QString::number(chiSquare)));
}

void tst_RandomSource::reseedingRightAwayStartsAnotherSequence()
{
    ClockSeededRandom random;
    auto sequence = [&random] {
        random.Randomize();
        QList<int> digits;
        for (int i = 0; i < 32; ++i)
            digits << random.Random(10);
        return digits;
    };
    QList<QList<int>> seen;
    for (int i = 0; i < 100; ++i) {
        const QList<int> digits = sequence();
        QVERIFY2(!seen.contains(digits), "two reseeds gave the same digits");
        seen << digits;
    }
}

void tst_RandomSource::refusesNonPositiveBound()
{
    ClockSeededRandom random;
    random.Randomize();
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)random.Random(0));
}

QTEST_GUILESS_MAIN(tst_RandomSource)
#include "tst_randomsource.moc"
