#include "app/Unit1.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "support/ApplicationTestMain.h"
#include "support/FormDriver.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/TApplication.h"

#include <QApplication>
#include <QHash>
#include <QTest>

#include <array>
#include <limits>
#include <optional>
#include <random>

namespace {

constexpr int MaxCount = 1000;

// What one grid should hold: its size and its non-empty cell texts, hidden ones included.
struct GridState
{
    int columns = 5;
    int rows = 5;
    QHash<QPoint, QString> cells;

    [[nodiscard]] QString text(int column, int row) const { return cells.value(QPoint(column, row)); }
    void setText(int column, int row, const QString &text)
    {
        if (text.isEmpty())
            cells.remove(QPoint(column, row));
        else
            cells.insert(QPoint(column, row), text);
    }
};

// Outcome of reading a count the way the form promises to.
struct Count
{
    std::optional<int> value;
    QString refusal;
};

Count readCount(const QString &text, const QString &tooLarge)
{
    try {
        const int value = StrToInt(text);
        if (value > MaxCount)
            return {std::nullopt, tooLarge};
        return {value, {}};
    } catch (const EConvertError &error) {
        return {std::nullopt, error.Message()};
    }
}

} // namespace

// Thousands of random user steps on the real window, from a fixed seed; after
// each one, what the window shows must be what the calculation promises.
// MONKEY_SEED and MONKEY_STEPS override the seed and the number of steps.
class tst_Monkey : public QObject, private FormDriver
{
    Q_OBJECT

private Q_SLOTS:
    void randomStepsKeepEveryPromise();

private:
    [[nodiscard]] int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    [[nodiscard]] bool chance(int percent) { return pick(100) < percent; }
    [[nodiscard]] QString anyInteger();
    [[nodiscard]] QString countText();
    [[nodiscard]] QString cellText();

    void typeCount();
    void toggleBox();
    void typeCell();
    void pressCalculate();
    void expectCalculation(QStringList &expectedBoxes);
    void sumTypedCells(int columns, int rows, QStringList &expectedBoxes);
    void expectSum(int column, int row, const QString &sum);
    void checkWindow(const QStringList &expectedBoxes, bool afterCalculation);

    std::mt19937 random_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MessageBoxCatcher> boxes_;
    std::array<GridState, 3> expected_;
    QString step_;
};

void tst_Monkey::randomStepsKeepEveryPromise()
{
    const unsigned seed = qEnvironmentVariableIsSet("MONKEY_SEED") ? qEnvironmentVariable("MONKEY_SEED").toUInt() : 20261215U;
    const int steps = qEnvironmentVariableIsSet("MONKEY_STEPS") ? qEnvironmentVariableIntValue("MONKEY_STEPS") : 10000;
    qInfo("monkey seed %u, %d steps (MONKEY_SEED=%u reproduces)", seed, steps, seed);
    random_.seed(seed);

    form_ = std::make_unique<TForm1>();
    QVERIFY(open(form_.get()));
    boxes_ = std::make_unique<MessageBoxCatcher>();

    for (int step = 1; step <= steps; ++step) {
        const int kind = pick(100);
        if (kind < 20)
            typeCount();
        else if (kind < 30)
            toggleBox();
        else if (kind < 75)
            typeCell();
        else
            pressCalculate();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("step %1 (%2), seed %3").arg(step).arg(step_).arg(seed)));
    }
}

QString tst_Monkey::anyInteger()
{
    constexpr int min = std::numeric_limits<int>::min();
    constexpr int max = std::numeric_limits<int>::max();
    static const std::array<int, 10> edges{min, min + 1, -1000, -1, 0, 1, 9, max - 1, max, 1 << 30};
    const int value = chance(40) ? edges.at(static_cast<std::size_t>(pick(edges.size())))
                                 : std::uniform_int_distribution<int>(min, max)(random_);
    switch (pick(6)) {
    case 0:
        return QStringLiteral("$%1").arg(static_cast<quint32>(value), 0, 16);
    case 1:
        return QStringLiteral("  ") + QString::number(value);
    case 2:
        return value >= 0 ? u'+' + QString::number(value) : QString::number(value);
    default:
        return QString::number(value);
    }
}

// Mostly small sizes that keep each step quick; the edges of the allowed
// range and of the 32-bit range now and then, and some text that is no count.
QString tst_Monkey::countText()
{
    const int kind = pick(100);
    if (kind < 70)
        return QString::number(pick(13));
    if (kind < 72)
        return QString::number(13 + pick(MaxCount - 12));
    if (kind < 80) {
        static const std::array<const char *, 10> edges{"-2147483648", "-1", "0", "1000", "1001", "2147483647",
                                                        "$FFFFFFFF", "0x3E8", "  7", "+12"};
        return QString::fromLatin1(edges.at(static_cast<std::size_t>(pick(edges.size()))));
    }
    if (kind < 90)
        return anyInteger();
    return cellText();
}

// Numbers in every accepted spelling, and texts the conversion must refuse.
QString tst_Monkey::cellText()
{
    static const std::array<QString, 12> refused{QString(),
                                                 QStringLiteral(" "),
                                                 QStringLiteral("7 "),
                                                 QStringLiteral("- 1"),
                                                 QStringLiteral("+-1"),
                                                 QStringLiteral("$"),
                                                 QStringLiteral("0x"),
                                                 QStringLiteral("1e3"),
                                                 QStringLiteral("2147483648"),
                                                 QStringLiteral("пять"),
                                                 QStringLiteral("\u0663"),
                                                 QStringLiteral("<b>1</b>")};
    const int kind = pick(100);
    if (kind < 15)
        return QString::number(pick(10));
    if (kind < 85)
        return anyInteger();
    if (kind < 88)
        return {40 + pick(300), u'9'};
    return refused.at(static_cast<std::size_t>(pick(refused.size())));
}

void tst_Monkey::typeCount()
{
    const char *name = chance(50) ? "Edit1" : "Edit2";
    const QString text = countText();
    step_ = QStringLiteral("%1 := '%2'").arg(QLatin1String(name), text);
    setText(control<TEdit>(name), text);
    QCOMPARE(control<TEdit>(name)->text(), text);
    checkWindow({}, false);
}

void tst_Monkey::toggleBox()
{
    auto *box = control<TCheckBox>(chance(50) ? "CheckBox1" : "CheckBox2");
    step_ = QStringLiteral("toggle %1").arg(box->objectName());
    tick(box->objectName() == QLatin1String("CheckBox1") ? !box->isChecked() : control<TCheckBox>("CheckBox1")->isChecked(),
         box->objectName() == QLatin1String("CheckBox2") ? !box->isChecked() : control<TCheckBox>("CheckBox2")->isChecked());
    checkWindow({}, false);
}

void tst_Monkey::typeCell()
{
    const int number = 1 + pick(2);
    GridState &state = expected_.at(static_cast<std::size_t>(number - 1));
    // Mostly within the first few cells, where sums will read them.
    const int column = pick(std::min(state.columns, chance(90) ? 6 : state.columns));
    const int row = pick(std::min(state.rows, chance(90) ? 6 : state.rows));
    const QString text = cellText();
    step_ = QStringLiteral("StringGrid%1(%2, %3) := '%4'").arg(number).arg(column).arg(row).arg(text);
    typeIntoCell(grid(number), column, row, text);
    state.setText(column, row, text);
    checkWindow({}, false);
}

void tst_Monkey::pressCalculate()
{
    step_ = QStringLiteral("Расчет with '%1' x '%2', boxes %3 %4")
                .arg(control<TEdit>("Edit1")->text(), control<TEdit>("Edit2")->text())
                .arg(control<TCheckBox>("CheckBox1")->isChecked() ? u"on" : u"off",
                     control<TCheckBox>("CheckBox2")->isChecked() ? u"on" : u"off");
    QStringList expectedBoxes;
    calculate();
    expectCalculation(expectedBoxes);
    checkWindow(expectedBoxes, true);
}

// Brings the expected state up to what the click must have done.
void tst_Monkey::expectCalculation(QStringList &expectedBoxes)
{
    const Count columns = readCount(control<TEdit>("Edit1")->text(),
                                    QStringLiteral("Количество столбцов не может быть больше 1000"));
    if (!columns.value) {
        expectedBoxes << TApplication::DisplayedMessage(columns.refusal);
        return;
    }
    for (GridState &state : expected_)
        state.columns = std::max(*columns.value, 1);

    const Count rows = readCount(control<TEdit>("Edit2")->text(),
                                 QStringLiteral("Количество строк не может быть больше 1000"));
    if (!rows.value) {
        expectedBoxes << TApplication::DisplayedMessage(rows.refusal);
        return;
    }
    for (GridState &state : expected_)
        state.rows = std::max(*rows.value, 1);

    const bool randomFill = control<TCheckBox>("CheckBox1")->isChecked();
    const bool manualEntry = control<TCheckBox>("CheckBox2")->isChecked();
    if (randomFill && !manualEntry) {
        // The digits cannot be foreseen; each must be one, and the sum theirs.
        for (int column = 0; column < *columns.value; ++column) {
            for (int row = 0; row < *rows.value; ++row) {
                const QString first = grid(1)->Cells(column, row);
                const QString second = grid(2)->Cells(column, row);
                if (first.size() != 1 || !first[0].isDigit() || second.size() != 1 || !second[0].isDigit())
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2: '%3' and '%4'").arg(column).arg(row).arg(first, second)));
                expected_[0].setText(column, row, first);
                expected_[1].setText(column, row, second);
                expectSum(column, row, QString::number(first.toInt() + second.toInt()));
            }
        }
    } else if (manualEntry && !randomFill) {
        sumTypedCells(*columns.value, *rows.value, expectedBoxes);
    }
}

void tst_Monkey::sumTypedCells(int columns, int rows, QStringList &expectedBoxes)
{
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            std::array<std::int32_t, 2> addends{};
            for (std::size_t i = 0; i < addends.size(); ++i) {
                const QString text = expected_.at(i).text(column, row);
                try {
                    addends.at(i) = StrToInt(text);
                } catch (const EConvertError &error) {
                    expectedBoxes << TApplication::DisplayedMessage(error.Message());
                    return;
                }
            }
            // Two's complement wrap, computed apart from the program's own helper.
            const auto sum = static_cast<std::int32_t>(static_cast<std::int64_t>(addends[0]) + addends[1]);
            expectSum(column, row, QString::number(sum));
        }
    }
}

// Every sum the calculation wrote is checked where it was written.
void tst_Monkey::expectSum(int column, int row, const QString &sum)
{
    expected_[2].setText(column, row, sum);
    if (grid(3)->Cells(column, row) != sum)
        QFAIL(qPrintable(QStringLiteral("sum at %1, %2 is '%3', not '%4'")
                             .arg(column).arg(row).arg(grid(3)->Cells(column, row), sum)));
}

// Sizes and the boxes shown after every step. After a calculation also the
// texts: where the grids are small enough, every cell they show (so nothing
// stray was written); where not, every text expected in the area just
// calculated and a sample of those elsewhere.
void tst_Monkey::checkWindow(const QStringList &expectedBoxes, bool afterCalculation)
{
    QCOMPARE(boxes_->takeTexts(), expectedBoxes);
    // The window takes the keyboard back once a box has closed, as a user waits for it to.
    if (!expectedBoxes.isEmpty())
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    for (int number = 1; number <= 3; ++number) {
        const GridState &state = expected_.at(static_cast<std::size_t>(number - 1));
        const TStringGrid *shownGrid = grid(number);
        QCOMPARE(size(shownGrid), QSize(state.columns, state.rows));
        if (!afterCalculation)
            continue;
        const auto expectText = [&](int column, int row) {
            const QString shown = shownGrid->Cells(column, row);
            if (shown != state.text(column, row))
                QFAIL(qPrintable(QStringLiteral("StringGrid%1(%2, %3) shows '%4', not '%5'")
                                     .arg(number).arg(column).arg(row).arg(shown, state.text(column, row))));
        };
        if (state.columns * state.rows <= 40 * 40) {
            for (int column = 0; column < state.columns; ++column)
                for (int row = 0; row < state.rows; ++row)
                    expectText(column, row);
        } else {
            for (int column = 0; column < state.columns && column < 40; ++column)
                for (int row = 0; row < state.rows && row < 40; ++row)
                    expectText(column, row);
        }
        const QList<QPoint> cells = state.cells.keys();
        const qsizetype samples = std::min<qsizetype>(cells.size(), 200);
        for (qsizetype i = 0; i < samples; ++i) {
            const QPoint cell = cells.at(pick(static_cast<int>(cells.size())));
            expectText(cell.x(), cell.y());
        }
    }
}

APPLICATION_TEST_MAIN(tst_Monkey)

#include "tst_monkey.moc"
