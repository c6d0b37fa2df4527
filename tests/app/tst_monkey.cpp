#include "app/Unit1.h"
#include "app/StaleSums.h"
#include "app/WindowHistory.h"
#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "support/ApplicationTestMain.h"
#include "support/FileDialogAnswerer.h"
#include "support/FormDriver.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/TApplication.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <limits>
#include <optional>
#include <algorithm>
#include <random>

namespace {

constexpr int CountLimit = 1000;

// What one grid should hold: its size and its non-empty cell texts, hidden ones included.
struct GridState
{
    QSize size{5, 5};
    QHash<QPoint, QString> cells;

    [[nodiscard]] QString text(int column, int row) const { return cells.value(QPoint(column, row)); }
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
        if (value > CountLimit)
            return {std::nullopt, tooLarge};
        return {value, {}};
    } catch (const EConvertError &error) {
        return {std::nullopt, error.Message()};
    }
}

using Block = QList<QStringList>; // rows of cell texts

[[nodiscard]] bool sameGrids(const auto &one, const auto &other)
{
    for (std::size_t i = 0; i < one.grids.size(); ++i)
        if (one.grids.at(i).size != other.grids.at(i).size || one.grids.at(i).cells != other.grids.at(i).cells)
            return false;
    return true;
}

// Tab-separated lines, every one ended; fields that hold a separator of any
// kind, a quote or a line break quoted, as any spreadsheet reads them, and so
// are a first field like a separator hint and, in a single column, a field
// with a space, which could be taken for numbers apart by spaces.
QString delimited(const Block &block, QChar separator, const QString &lineEnd)
{
    QString text;
    for (const QStringList &row : block) {
        QStringList fields;
        for (QString field : row) {
            static const QRegularExpression special(QStringLiteral("[\t,;\"\r\n]"));
            if (field.contains(special) || (text.isEmpty() && fields.isEmpty() && field.startsWith(QLatin1String("sep=")))
                || (row.size() == 1 && field.contains(u' ')))
                field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
            fields << field;
        }
        text += fields.join(separator) + lineEnd;
    }
    return text;
}

// The window as the user should see it, kept apart from the program: the
// three grids, the count fields, what the last calculation read for each sum
// it wrote, and a history of what each step changed.
class WindowModel
{
public:
    std::array<GridState, 3> grids;
    QString columns;
    QString rows;
    // The sum cells the last calculation wrote, with the two addends it read.
    QHash<QPoint, std::pair<QString, QString>> reading;

    // A sum shown is stale unless the last calculation wrote it and its
    // addends still read as the numbers it read; an empty cell is no sum.
    [[nodiscard]] bool stale(QPoint cell) const
    {
        if (grids[2].text(cell.x(), cell.y()).isEmpty())
            return false;
        const auto read = reading.constFind(cell);
        return read == reading.cend() || !sameNumber(read->first, grids[0].text(cell.x(), cell.y()))
               || !sameNumber(read->second, grids[1].text(cell.x(), cell.y()));
    }
    [[nodiscard]] static bool sameNumber(const QString &read, const QString &now)
    {
        if (read == now) // most are; a large grid is looked at every step
            return true;
        try {
            return StrToInt(read) == StrToInt(now);
        } catch (const EConvertError &) {
            return false;
        }
    }
    [[nodiscard]] bool anyStale() const
    {
        const QSize size = grids[2].size;
        // A large grid made small keeps its hidden cells: look at the fewer.
        if (static_cast<qsizetype>(size.width()) * size.height() < grids[2].cells.size()) {
            for (int column = 0; column < size.width(); ++column)
                for (int row = 0; row < size.height(); ++row)
                    if (stale(QPoint(column, row)))
                        return true;
            return false;
        }
        return std::any_of(grids[2].cells.keyBegin(), grids[2].cells.keyEnd(), [&](QPoint cell) {
            return cell.x() < size.width() && cell.y() < size.height() && stale(cell);
        });
    }

    // A step: everything written between begin() and end(), if anything changed.
    void begin()
    {
        step_ = {};
        step_.before = shape();
    }
    void write(int grid, QPoint cell, const QString &text)
    {
        GridState &state = grids.at(static_cast<std::size_t>(grid));
        const QString old = state.cells.value(cell);
        const auto key = std::pair{grid, cell};
        if (!step_.written.contains(key)) {
            step_.written.insert(key, static_cast<int>(step_.cells.size()));
            step_.cells.append({grid, cell, old, text});
        }
        step_.cells[step_.written.value(key)].after = text;
        set(grid, cell, text);
    }
    void resize(QSize size)
    {
        for (GridState &grid : grids)
            grid.size = QSize(std::max(size.width(), 1), std::max(size.height(), 1));
    }
    void end()
    {
        step_.after = shape();
        step_.cells.removeIf([](const CellChange &change) { return change.before == change.after; });
        if (step_.cells.isEmpty() && step_.before == step_.after)
            return;
        history_.resize(done_);
        history_.push_back(std::move(step_));
        ++done_;
    }

    [[nodiscard]] bool canUndo() const { return done_ > 0; }
    [[nodiscard]] bool canRedo() const { return done_ < history_.size(); }
    [[nodiscard]] std::size_t steps() const { return history_.size(); }
    void undo()
    {
        const Step &step = history_.at(--done_);
        std::for_each(step.cells.rbegin(), step.cells.rend(),
                      [this](const CellChange &change) { set(change.grid, change.cell, change.before); });
        apply(step, step.before);
    }
    void redo()
    {
        const Step &step = history_.at(done_++);
        for (const CellChange &change : step.cells)
            set(change.grid, change.cell, change.after);
        apply(step, step.after);
    }

private:
    struct Shape
    {
        std::array<QSize, 3> sizes;
        QString columns;
        QString rows;
        QHash<QPoint, std::pair<QString, QString>> reading;
        bool operator==(const Shape &) const = default;
    };
    struct CellChange
    {
        int grid = 0;
        QPoint cell;
        QString before;
        QString after;
    };
    struct Step
    {
        Shape before;
        Shape after;
        QList<CellChange> cells;
        QHash<std::pair<int, QPoint>, int> written;
    };

    [[nodiscard]] Shape shape() const
    {
        return {{grids[0].size, grids[1].size, grids[2].size}, columns, rows, reading};
    }
    void set(int grid, QPoint cell, const QString &text)
    {
        GridState &state = grids.at(static_cast<std::size_t>(grid));
        if (text.isEmpty())
            state.cells.remove(cell);
        else
            state.cells.insert(cell, text);
    }
    // Sizes and reading always; counts where the step wrote them.
    void apply(const Step &step, const Shape &shape)
    {
        for (std::size_t i = 0; i < grids.size(); ++i)
            grids.at(i).size = shape.sizes.at(i);
        reading = shape.reading;
        if (step.before.columns != step.after.columns)
            columns = shape.columns;
        if (step.before.rows != step.after.rows)
            rows = shape.rows;
    }

    std::vector<Step> history_;
    std::size_t done_ = 0;
    Step step_;
};

} // namespace

// Thousands of random user steps on the real window, from a fixed seed,
// checked against a model of the window: typing, the calculation in every
// mode, the clipboard, files, undo and redo. After each step the window must
// be what the model says; at the end, undoing everything must give back the
// window as it started and redoing everything the window as it ended.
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
    [[nodiscard]] Block anyBlock(int maxColumns, int maxRows);
    [[nodiscard]] QRect anyBlockIn(const GridState &grid);
    void pressKeys(int number, const QKeySequence &keys);

    void step();
    void typeCount();
    void toggleBox();
    void typeCell();
    void pressCalculate();
    void expectCalculation(QStringList &expectedBoxes);
    void sumTypedCells(int columns, int rows, QStringList &expectedBoxes);
    void copyCutOrDelete();
    void paste();
    void saveFile();
    void openFile();
    void undoOrRedo();
    void expectCells(int number, const QRect &area, const Block &block);
    // How much of the grids to compare: what a step may have touched, or every
    // cell the grids have ever had (affordable after a step while they are small).
    enum class Check { Touched, Everything, EverythingIfSmall };
    void checkWindow(const QStringList &expectedBoxes, Check check);

    std::mt19937 random_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<MessageBoxCatcher> boxes_;
    WindowModel model_;
    QTemporaryDir folder_;
    // Files saved by the program, with what the grid showed when it saved them.
    QList<std::pair<QString, Block>> saved_;
    int files_ = 0;
    // No cell beyond the largest size the grids have had can hold anything.
    QSize reached_;
    QString step_;
};

void tst_Monkey::randomStepsKeepEveryPromise()
{
    // Its steps open and save files through the dialog.
    const unsigned seed = qEnvironmentVariableIsSet("MONKEY_SEED") ? qEnvironmentVariable("MONKEY_SEED").toUInt() : 20261216U;
    const int steps = qEnvironmentVariableIsSet("MONKEY_STEPS") ? qEnvironmentVariableIntValue("MONKEY_STEPS") : 10000;
    qInfo("monkey seed %u, %d steps (MONKEY_SEED=%u reproduces)", seed, steps, seed);
    random_.seed(seed);

    form_ = std::make_unique<TForm1>();
    QVERIFY(open(form_.get()));
    // Every step must stay undoable here; the budget has tests of its own.
    form_->findChild<WindowHistory *>()->setMemoryBudget(std::numeric_limits<std::size_t>::max());
    boxes_ = std::make_unique<MessageBoxCatcher>();
    const WindowModel start = model_;

    for (int number = 1; number <= steps; ++number) {
        step();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("step %1 (%2), seed %3").arg(number).arg(step_).arg(seed)));
    }
    qInfo("%zu steps in the history", model_.steps());

    // The end state is the last step's, redone if the run ended undoing.
    step_ = QStringLiteral("redo to the end");
    while (model_.canRedo()) {
        pressKeys(1, QKeySequence(Qt::CTRL | Qt::Key_Y));
        model_.redo();
    }
    checkWindow({}, Check::Everything);
    const WindowModel end = model_;
    step_ = QStringLiteral("undo everything");
    while (model_.canUndo()) {
        pressKeys(1, QKeySequence::Undo);
        model_.undo();
    }
    QVERIFY(sameGrids(model_, start));
    checkWindow({}, Check::Everything);
    step_ = QStringLiteral("redo everything");
    while (model_.canRedo()) {
        pressKeys(1, QKeySequence(Qt::CTRL | Qt::Key_Y));
        model_.redo();
    }
    // The count fields are as the last step that wrote them left them, not
    // as the user typed them since.
    QVERIFY(sameGrids(model_, end));
    checkWindow({}, Check::Everything);
}

void tst_Monkey::step()
{
    const int kind = pick(100);
    if (kind < 15)
        typeCount();
    else if (kind < 22)
        toggleBox();
    else if (kind < 52)
        typeCell();
    else if (kind < 67)
        pressCalculate();
    else if (kind < 74)
        copyCutOrDelete();
    else if (kind < 82)
        paste();
    else if (kind < 84)
        saveFile();
    else if (kind < 86)
        openFile();
    else
        undoOrRedo();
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
        return QString::number(13 + pick(CountLimit - 12));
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

// Texts for the clipboard and files: cells as typed, and now and then one
// that holds what only a quoted field can.
Block tst_Monkey::anyBlock(int maxColumns, int maxRows)
{
    static const std::array<QString, 5> odd{QStringLiteral("1;2"), QStringLiteral("1,5"), QStringLiteral("a\tb"),
                                            QStringLiteral("say \"hi\""), QStringLiteral("line\nbreak")};
    const int columns = 1 + pick(maxColumns);
    const int rows = 1 + pick(maxRows);
    Block block;
    for (int row = 0; row < rows; ++row) {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << (chance(5) ? odd.at(static_cast<std::size_t>(pick(odd.size()))) : cellText());
        block << texts;
    }
    return block;
}

// Mostly a block among the first cells; sometimes reaching the grid's last ones.
QRect tst_Monkey::anyBlockIn(const GridState &grid)
{
    const int left = pick(std::min(grid.size.width(), chance(90) ? 6 : grid.size.width()));
    const int top = pick(std::min(grid.size.height(), chance(90) ? 6 : grid.size.height()));
    return {left, top, 1 + pick(std::min(grid.size.width() - left, 4)), 1 + pick(std::min(grid.size.height() - top, 4))};
}

// Once any box or dialog has gone, as a user waits for it to.
void tst_Monkey::pressKeys(int number, const QKeySequence &keys)
{
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), form_.get());
    grid(number)->setFocus();
    QTest::keySequence(grid(number), keys);
}

void tst_Monkey::typeCount()
{
    const char *name = chance(50) ? "Edit1" : "Edit2";
    const QString text = countText();
    step_ = QStringLiteral("%1 := '%2'").arg(QLatin1String(name), text);
    setText(control<TEdit>(name), text);
    (name == QLatin1String("Edit1") ? model_.columns : model_.rows) = text;
    checkWindow({}, Check::Touched);
}

void tst_Monkey::toggleBox()
{
    auto *box = control<TCheckBox>(chance(50) ? "CheckBox1" : "CheckBox2");
    step_ = QStringLiteral("toggle %1").arg(box->objectName());
    tick(box->objectName() == QLatin1String("CheckBox1") ? !box->isChecked() : control<TCheckBox>("CheckBox1")->isChecked(),
         box->objectName() == QLatin1String("CheckBox2") ? !box->isChecked() : control<TCheckBox>("CheckBox2")->isChecked());
    checkWindow({}, Check::Touched);
}

void tst_Monkey::typeCell()
{
    const int number = 1 + pick(2);
    const GridState &state = model_.grids.at(static_cast<std::size_t>(number - 1));
    // Mostly within the first few cells, where sums will read them.
    const int column = pick(std::min(state.size.width(), chance(90) ? 6 : state.size.width()));
    const int row = pick(std::min(state.size.height(), chance(90) ? 6 : state.size.height()));
    const QString text = cellText();
    step_ = QStringLiteral("StringGrid%1(%2, %3) := '%4'").arg(number).arg(column).arg(row).arg(text);
    typeIntoCell(grid(number), column, row, text);
    model_.begin();
    model_.write(number - 1, QPoint(column, row), text);
    model_.end();
    checkWindow({}, Check::Touched);
}

void tst_Monkey::pressCalculate()
{
    step_ = QStringLiteral("Расчет with '%1' x '%2', boxes %3 %4")
                .arg(control<TEdit>("Edit1")->text(), control<TEdit>("Edit2")->text())
                .arg(control<TCheckBox>("CheckBox1")->isChecked() ? u"on" : u"off",
                     control<TCheckBox>("CheckBox2")->isChecked() ? u"on" : u"off");
    QStringList expectedBoxes;
    // Now and then as a screen reader presses it, with a cell still being
    // typed: what is typed is a step of its own, before the click's.
    const int number = 1 + pick(2);
    const QSize size = model_.grids.at(static_cast<std::size_t>(number - 1)).size;
    const QPoint typing(pick(std::min(size.width(), 4)), pick(std::min(size.height(), 4)));
    const QString typed = chance(10) ? cellText() : QString();
    if (typed.isEmpty()) {
        calculate();
    } else {
        step_ += QStringLiteral(", pressed for a screen reader while StringGrid%1(%2, %3) is typed as '%4'")
                     .arg(number).arg(typing.x()).arg(typing.y()).arg(typed);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), form_.get());
        grid(number)->setFocus();
        grid(number)->FocusCell(typing.x(), typing.y());
        typeKeys(nullptr, typed);
        auto *button = control<TButton>("Button1");
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!button->isDown());
        model_.begin();
        model_.write(number - 1, typing, typed);
        model_.end();
    }
    model_.begin();
    expectCalculation(expectedBoxes);
    model_.end();
    checkWindow(expectedBoxes, Check::EverythingIfSmall);
}

// Brings the model up to what the click must have done.
void tst_Monkey::expectCalculation(QStringList &expectedBoxes)
{
    const Count columns = readCount(model_.columns, QStringLiteral("Количество столбцов не может быть больше 1000"));
    if (!columns.value) {
        expectedBoxes << TApplication::DisplayedMessage(columns.refusal);
        return;
    }
    model_.resize(QSize(*columns.value, model_.grids[0].size.height()));

    const Count rows = readCount(model_.rows, QStringLiteral("Количество строк не может быть больше 1000"));
    if (!rows.value) {
        expectedBoxes << TApplication::DisplayedMessage(rows.refusal);
        return;
    }
    model_.resize(QSize(*columns.value, *rows.value));

    const bool randomFill = control<TCheckBox>("CheckBox1")->isChecked();
    const bool manualEntry = control<TCheckBox>("CheckBox2")->isChecked();
    if (randomFill != manualEntry)
        model_.reading.clear();
    if (randomFill && !manualEntry) {
        // The digits cannot be foreseen; each must be one, and the sum theirs.
        for (int column = 0; column < *columns.value; ++column) {
            for (int row = 0; row < *rows.value; ++row) {
                const QString first = grid(1)->Cells(column, row);
                const QString second = grid(2)->Cells(column, row);
                if (first.size() != 1 || !first[0].isDigit() || second.size() != 1 || !second[0].isDigit())
                    QFAIL(qPrintable(QStringLiteral("cell %1, %2: '%3' and '%4'").arg(column).arg(row).arg(first, second)));
                model_.write(0, QPoint(column, row), first);
                model_.write(1, QPoint(column, row), second);
                model_.write(2, QPoint(column, row), QString::number(first.toInt() + second.toInt()));
                model_.reading.insert(QPoint(column, row), {first, second});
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
                try {
                    addends.at(i) = StrToInt(model_.grids.at(i).text(column, row));
                } catch (const EConvertError &error) {
                    expectedBoxes << TApplication::DisplayedMessage(error.Message());
                    return;
                }
            }
            // Exact, past 32 bits as well.
            const std::int64_t sum = std::int64_t{addends[0]} + addends[1];
            model_.write(2, QPoint(column, row), QString::number(sum));
            model_.reading.insert(QPoint(column, row), {model_.grids[0].text(column, row), model_.grids[1].text(column, row)});
        }
    }
}

// Copy puts the block on the clipboard as tab-separated lines; cut also
// clears it, as Delete does; the sum grid is only ever copied.
void tst_Monkey::copyCutOrDelete()
{
    const int number = 1 + pick(3);
    const GridState &state = model_.grids.at(static_cast<std::size_t>(number - 1));
    const QRect area = anyBlockIn(state);
    const int kind = pick(3);
    static const std::array<QKeySequence, 3> keys{QKeySequence(QKeySequence::Copy), QKeySequence(QKeySequence::Cut),
                                                  QKeySequence(QKeySequence::Delete)};
    step_ = QStringLiteral("%1 of StringGrid%2 (%3, %4, %5 x %6)")
                .arg(QStringList{"copy", "cut", "delete"}.at(kind))
                .arg(number).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    const QString clipboardBefore = QGuiApplication::clipboard()->text();
    selectBlock(grid(number), area);
    pressKeys(number, keys.at(static_cast<std::size_t>(kind)));

    Block block;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        QStringList texts;
        for (int column = area.left(); column <= area.right(); ++column)
            texts << state.text(column, row);
        block << texts;
    }
    const bool changes = number != 3 && kind > 0;
    const bool copies = kind == 0 || (kind == 1 && number != 3);
    QCOMPARE(QGuiApplication::clipboard()->text(), copies ? delimited(block, u'\t', QStringLiteral("\n")) : clipboardBefore);
    model_.begin();
    if (changes)
        for (int row = area.top(); row <= area.bottom(); ++row)
            for (int column = area.left(); column <= area.right(); ++column)
                model_.write(number - 1, QPoint(column, row), QString());
    model_.end();
    checkWindow({}, Check::Touched);
}

// A block at the selection's top-left cell, growing the matrices to take it;
// a single value fills the selection; a block past the limit is refused whole.
void tst_Monkey::paste()
{
    const int number = 1 + pick(3);
    const GridState &state = model_.grids.at(static_cast<std::size_t>(number - 1));
    const QRect selection = anyBlockIn(state);
    const bool overLimit = chance(3);
    // Most often what was copied last, as a user pastes.
    const QString clipboard = QGuiApplication::clipboard()->text();
    const bool again = !overLimit && !clipboard.isEmpty() && chance(30);
    const Block block = again ? Block{} : overLimit ? Block(1001, {QStringLiteral("1")}) : anyBlock(chance(50) ? 1 : 4, 4);
    const QString text = again ? clipboard : delimited(block, u'\t', chance(50) ? QStringLiteral("\n") : QStringLiteral("\r\n"));
    step_ = QStringLiteral("paste into StringGrid%1 at (%2, %3, %4 x %5): '%6'")
                .arg(number).arg(selection.x()).arg(selection.y()).arg(selection.width()).arg(selection.height())
                .arg(text.left(200));
    QGuiApplication::clipboard()->setText(text);
    selectBlock(grid(number), selection);
    pressKeys(number, QKeySequence::Paste);

    // Not for pasting again.
    if (overLimit)
        QGuiApplication::clipboard()->clear();
    if (number == 3) {
        checkWindow({}, Check::Touched);
        return;
    }
    if (overLimit) {
        checkWindow({QStringLiteral("Вставляемый блок не помещается: в матрице может быть не больше 1000 столбцов "
                                    "и 1000 строк.")},
                    Check::Touched);
        return;
    }
    // What was pasted reads back from the clipboard's text as the program's
    // copy wrote it: one field after another, quotes undone.
    Block pasted = block;
    if (again) {
        pasted.clear();
        QStringList row;
        QString field;
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted && c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = !quoted;
            } else if (!quoted && c == u'\t') {
                row << std::exchange(field, {});
            } else if (!quoted && c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                continue;
            } else if (!quoted && c == u'\n') {
                row << std::exchange(field, {});
                pasted << std::exchange(row, {});
            } else {
                field += c;
            }
        }
    }
    const QSize size = state.size;
    const bool single = pasted.size() == 1 && pasted.front().size() == 1;
    const QRect area = single ? selection : QRect(selection.topLeft(), QSize(static_cast<int>(pasted.front().size()), static_cast<int>(pasted.size())));
    model_.begin();
    if (const QSize needed = size.expandedTo(QSize(area.right() + 1, area.bottom() + 1)); needed != size) {
        model_.resize(needed);
        model_.columns = QString::number(needed.width());
        model_.rows = QString::number(needed.height());
    }
    for (int row = 0; row < area.height(); ++row)
        for (int column = 0; column < area.width(); ++column)
            model_.write(number - 1, area.topLeft() + QPoint(column, row),
                         single ? pasted.front().front() : pasted.at(row).at(column));
    model_.end();
    checkWindow({}, Check::Touched);
}

// Saved files are opened again later, and must give back what was saved.
void tst_Monkey::saveFile()
{
    const int number = 1 + pick(3);
    const GridState &state = model_.grids.at(static_cast<std::size_t>(number - 1));
    const QString path = folder_.filePath(QStringLiteral("saved%1.%2").arg(++files_).arg(chance(50) ? "csv" : "tsv"));
    // A stale sum is saved only when the user says so.
    const bool asked = number == 3 && model_.anyStale();
    const bool anyway = chance(50);
    step_ = QStringLiteral("save StringGrid%1 as %2%3").arg(number).arg(path, asked ? (anyway ? " (stale: yes)" : " (stale: no)") : "");
    boxes_->answerQuestionsWith(anyway ? QMessageBox::Yes : QMessageBox::No);
    {
        const FileDialogAnswerer answer(path);
        pressKeys(number, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
    const QStringList question{QStringLiteral("Сумма устарела. Сохранить всё равно?")};
    if (asked && !anyway) {
        QVERIFY(!QFile::exists(path));
        checkWindow(question, Check::Touched);
        return;
    }
    Block shown;
    for (int row = 0; row < state.size.height(); ++row) {
        QStringList texts;
        for (int column = 0; column < state.size.width(); ++column)
            texts << state.text(column, row);
        shown << texts;
    }
    saved_.append({path, shown});
    checkWindow(asked ? question : QStringList(), Check::Touched);
}

// A file saved earlier, or one written as a spreadsheet would; the matrix
// becomes the file's, counts and size included.
void tst_Monkey::openFile()
{
    const int number = 1 + pick(2);
    std::pair<QString, Block> file;
    if (!saved_.isEmpty() && chance(50)) {
        file = saved_.at(pick(static_cast<int>(saved_.size())));
    } else {
        const bool csv = chance(50);
        file = {folder_.filePath(QStringLiteral("written%1.%2").arg(++files_).arg(csv ? "csv" : "tsv")), anyBlock(5, 5)};
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(delimited(file.second, csv ? u',' : u'\t', QStringLiteral("\r\n")).toUtf8());
    }
    step_ = QStringLiteral("open %1 into StringGrid%2").arg(file.first).arg(number);
    {
        const FileDialogAnswerer answer(file.first);
        pressKeys(number, QKeySequence::Open);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
    const Block &block = file.second;
    const QSize size(static_cast<int>(block.front().size()), static_cast<int>(block.size()));
    model_.begin();
    model_.resize(size);
    model_.columns = QString::number(size.width());
    model_.rows = QString::number(size.height());
    for (int row = 0; row < size.height(); ++row)
        for (int column = 0; column < size.width(); ++column)
            model_.write(number - 1, QPoint(column, row), block.at(row).at(column));
    model_.end();
    checkWindow({}, Check::EverythingIfSmall);
}

void tst_Monkey::undoOrRedo()
{
    const bool undo = chance(60);
    step_ = undo ? QStringLiteral("undo") : QStringLiteral("redo");
    pressKeys(1 + pick(3), undo ? QKeySequence(QKeySequence::Undo) : QKeySequence(Qt::CTRL | Qt::Key_Y));
    if (undo && model_.canUndo())
        model_.undo();
    else if (!undo && model_.canRedo())
        model_.redo();
    checkWindow({}, Check::EverythingIfSmall);
}

// Sizes, counts and the boxes shown after every step, and the cells: where
// the grids are small enough every cell they show (so nothing stray was
// written) and every text the model holds, hidden ones included; where not,
// the first 40 x 40 cells and a sample of the rest. Thoroughly: every cell
// the grids have ever had, shown or hidden, as the model has it.
void tst_Monkey::checkWindow(const QStringList &expectedBoxes, Check check)
{
    QCOMPARE(boxes_->takeTexts(), expectedBoxes);
    // The window takes the keyboard back once a box has closed, as a user waits for it to.
    if (!expectedBoxes.isEmpty())
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(control<TEdit>("Edit1")->text(), model_.columns);
    QCOMPARE(control<TEdit>("Edit2")->text(), model_.rows);
    QTRY_COMPARE(grid(3)->accessibleDescription(), model_.anyStale() ? StaleSums::note() : QString());
    for (int number = 1; number <= 3; ++number) {
        const GridState &state = model_.grids.at(static_cast<std::size_t>(number - 1));
        const TStringGrid *shownGrid = grid(number);
        QCOMPARE(size(shownGrid), state.size);
        reached_ = reached_.expandedTo(state.size);
        const auto expectText = [&](int column, int row) {
            if (QTest::currentTestFailed())
                return;
            const QString shown = shownGrid->Cells(column, row);
            if (shown != state.text(column, row))
                QFAIL(qPrintable(QStringLiteral("StringGrid%1(%2, %3) shows '%4', not '%5'")
                                     .arg(number).arg(column).arg(row).arg(shown, state.text(column, row))));
            if (number != 3 || column >= state.size.width() || row >= state.size.height())
                return;
            // What a screen reader hears of the cell, and what is drawn dimmed.
            const QModelIndex cell = shownGrid->model()->index(row, column);
            const bool marked = !cell.data(Qt::AccessibleDescriptionRole).toString().isEmpty();
            if (marked != model_.stale(QPoint(column, row)) || cell.data(StringGridModel::DimmedRole).toBool() != marked)
                QFAIL(qPrintable(QStringLiteral("the sum (%1, %2) '%3' is %4 marked stale")
                                     .arg(column).arg(row).arg(shown, marked ? "wrongly" : "not")));
        };
        for (int column = 0; column < state.size.width() && column < 40; ++column)
            for (int row = 0; row < state.size.height() && row < 40; ++row)
                expectText(column, row);
        const bool everything = check == Check::Everything
                                || (check == Check::EverythingIfSmall && reached_.width() * reached_.height() <= 40'000);
        if (everything) {
            for (int column = 0; column < reached_.width(); ++column)
                for (int row = 0; row < reached_.height(); ++row)
                    expectText(column, row);
        } else if (state.cells.size() <= 2000) {
            for (auto cell = state.cells.cbegin(); cell != state.cells.cend(); ++cell)
                expectText(cell.key().x(), cell.key().y());
        } else {
            // Anywhere the grids have reached, hidden cells included: listing
            // a large grid's cells at every step would take most of the run.
            for (int i = 0; i < 200; ++i)
                expectText(pick(reached_.width()), pick(reached_.height()));
        }
    }
}

APPLICATION_TEST_MAIN(tst_Monkey)

#include "tst_monkey.moc"
