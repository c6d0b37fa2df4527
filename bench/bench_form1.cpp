// Times the window's "Расчет" against the bare loop that is the job's physical
// limit, in the same run, and reports ratios, which stay meaningful on a busy
// machine where absolute times do not. See the README's performance section.
//
//   bench_form1 [--json FILE]
//
// It runs on whatever platform Qt is given; scripts/bench.sh runs it offscreen
// and in a real window with the accessibility bridge on. The memory and
// start-up figures come from fresh copies of this program (internal modes
// --memory, --history, --paste, --one-value, --fills, --budget, --startup and
// --startup-reference). In a real window a stand-in for a screen reader
// listens to the accessibility bridge, and pasted text comes from xclip.

#include "app/DesktopIdentity.h"
#include "app/StaleSums.h"
#include "app/Unit1.h"
#include "app/WindowHistory.h"
#include "vcl/TApplication.h"
#include "vcl/TButton.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TStringGrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Large = 1000;
constexpr int Medium = 100;

// The reference: 2 x columns x rows digits in the fill's order into two
// vectors, and their sums into a third. No Qt, no text, and the vectors made
// beforehand, as the grids' own storage is, so that only the work is timed.
class BareLoop
{
public:
    explicit BareLoop(int size)
        : first_(cells(size))
        , second_(cells(size))
        , sum_(cells(size))
    {
    }

    int run(unsigned seed)
    {
        std::mt19937 engine(seed);
        std::uniform_int_distribution<int> digit(0, 9);
        for (std::size_t cell = 0; cell < sum_.size(); ++cell) {
            first_[cell] = digit(engine);
            second_[cell] = digit(engine);
            sum_[cell] = first_[cell] + second_[cell];
        }
        return sum_[sum_.size() / 2]; // keeps the loop from being optimised away
    }

private:
    static std::size_t cells(int size) { return static_cast<std::size_t>(size) * static_cast<std::size_t>(size); }

    std::vector<int> first_;
    std::vector<int> second_;
    std::vector<int> sum_;
};

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto line = std::find_if(lines.begin(), lines.end(), [field](const QByteArray &l) { return l.startsWith(field); });
    if (line == lines.end())
        return -1;
    return line->mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').first().toLong();
}

// Program CPU time, all threads, in milliseconds.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}


// Whether a paste fetches its text from another program, as a user's does:
// on X, with xclip there to own the clipboard.
bool clipboardOfAnotherProgram()
{
    static const bool other = QGuiApplication::platformName() == QLatin1String("xcb")
                              && !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    return other;
}

// Puts the text on the clipboard: owned by xclip, which serves it until
// another program takes the clipboard, where there is one; else by this program.
void offer(const QByteArray &utf8)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboardOfAnotherProgram()) {
        clipboard->setText(QString::fromUtf8(utf8));
        return;
    }
    // Owned here first, so that its going to xclip tells when xclip has it.
    clipboard->setText(QStringLiteral("-"));
    QProcess xclip;
    // As UTF8_STRING only, which Qt decodes into a QString however it is asked for.
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write(utf8);
    xclip.closeWriteChannel();
    // It goes on in the background, serving the text.
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        qFatal("xclip did not take the clipboard");
    QElapsedTimer waited;
    waited.start();
    while (clipboard->ownsClipboard() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (clipboard->ownsClipboard())
        qFatal("the clipboard did not go to xclip");
}

// What a paste costs: with the text owned by another program, the program's
// CPU time, all its threads, apart from the time that program takes to hand
// the text over; else its time.
double pasteMillisecondsOf(const std::function<void()> &work)
{
    if (!clipboardOfAnotherProgram())
        return millisecondsOf(work);
    const double start = cpuMilliseconds();
    work();
    return cpuMilliseconds() - start;
}

// Works the real window as a user does: counts, boxes, a click on "Расчет",
// and whatever the event loop has to do until the grids are painted.
class Window
{
public:
    Window()
    {
        form_.show();
        QApplication::setActiveWindow(&form_);
        if (!QTest::qWaitForWindowExposed(&form_))
            qFatal("the window did not appear");
    }

    void setCounts(int columns, int rows)
    {
        control<TEdit>("Edit1")->setText(QString::number(columns));
        control<TEdit>("Edit2")->setText(QString::number(rows));
    }

    void tick(bool randomFill, bool manualEntry)
    {
        control<TCheckBox>("CheckBox1")->setChecked(randomFill);
        control<TCheckBox>("CheckBox2")->setChecked(manualEntry);
    }

    void click()
    {
        QTest::mouseClick(control<TButton>("Button1"), Qt::LeftButton);
        QCoreApplication::processEvents();
        form_.repaint();
    }

    [[nodiscard]] TStringGrid *grid(int number)
    {
        return control<TStringGrid>(QByteArray("StringGrid" + QByteArray::number(number)).constData());
    }

    // As the grid's menu does it, on the first grid.
    void command(const QString &text)
    {
        const QList<QAction *> actions = grid(1)->actions() + form_.actions();
        const auto action = std::find_if(actions.begin(), actions.end(),
                                         [&text](const QAction *a) { return a->text() == text; });
        if (action == actions.end())
            qFatal("no command %s", qPrintable(text));
        (*action)->trigger();
        QCoreApplication::processEvents();
        form_.repaint();
    }

    // The file dialog the command opens is answered with `path`; the time is
    // from its button until the command is done and painted.
    double commandThroughDialog(const QString &text, const QString &path)
    {
        Clock::time_point answered{};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            poll.stop();
            dialog->selectFile(path);
            answered = Clock::now();
            // As its Open or Save button does.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(1);
        command(text);
        if (answered == Clock::time_point{})
            qFatal("no dialog for %s", qPrintable(text));
        return std::chrono::duration<double, std::milli>(Clock::now() - answered).count();
    }

    // As typing a text into the cell and pressing Enter does, until what
    // changed is painted.
    static void typeInto(TStringGrid *grid, int column, int row, const QString &text)
    {
        grid->model()->setData(grid->model()->index(row, column), text, Qt::EditRole);
        QCoreApplication::processEvents();
    }

    [[nodiscard]] TForm1 &form() { return form_; }

    void selectFirstCell()
    {
        grid(1)->setFocus();
        grid(1)->setCurrentIndex(grid(1)->model()->index(0, 0));
    }

private:
    template <class Widget>
    Widget *control(const char *name)
    {
        auto *widget = form_.findChild<Widget *>(QLatin1String(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }

    TForm1 form_;
};

struct Timing
{
    int size = 0;
    double bare = 0;
    double fill = 0;
    double sum = 0;
};

// Bare loop, fill and sum, interleaved so that a slow moment on the machine
// hits all three alike; the median of each.
Timing timeClicks(Window &window, int size, int repetitions)
{
    std::vector<double> bare;
    std::vector<double> fill;
    std::vector<double> sum;
    BareLoop bareLoop(size);
    int checksum = 0;
    window.setCounts(size, size);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        bare.push_back(millisecondsOf([&] { checksum += bareLoop.run(static_cast<unsigned>(repetition)); }));
        window.tick(true, false);
        fill.push_back(millisecondsOf([&] { window.click(); }));
        window.tick(false, true);
        sum.push_back(millisecondsOf([&] { window.click(); }));
    }
    // A wrong result would make every figure meaningless.
    const int last = size - 1;
    if (checksum < 0 || window.grid(3)->Cells(last, last).toInt()
        != window.grid(1)->Cells(last, last).toInt() + window.grid(2)->Cells(last, last).toInt())
        qFatal("the sums are wrong at %d x %d", size, size);
    return {size, median(bare), median(fill), median(sum)};
}

// A square block of numbers as a spreadsheet puts it on the clipboard (tabs)
// or in a CSV file (commas), every line ended; the numbers as in a sum of
// typed matrices, up to six digits with either sign.
std::string blockText(int size, char separator, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> number(-999999, 999999);
    std::string text;
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            text += std::to_string(number(engine)) + (column + 1 < size ? separator : '\n');
    return text;
}

// The reference for reading: std::from_chars over the text into a vector.
std::vector<int> parseLoop(std::string_view text)
{
    std::vector<int> numbers;
    const char *at = text.data();
    const char *end = at + text.size();
    while (at < end) {
        int value = 0;
        at = std::from_chars(at, end, value).ptr + 1; // past the separator
        numbers.push_back(value);
    }
    return numbers;
}

// The reference for writing: std::to_chars of the numbers into one buffer,
// written with fwrite.
void writeLoop(const std::vector<int> &numbers, int size, const QString &path)
{
    std::string text(numbers.size() * 12, '\0');
    char *at = text.data();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        at = std::to_chars(at, text.data() + text.size(), numbers[i]).ptr;
        *at++ = (i + 1) % static_cast<std::size_t>(size) == 0 ? '\n' : '\t';
    }
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, static_cast<std::size_t>(at - text.data()), file) == 0)
        qFatal("cannot write %s", qPrintable(path));
    std::fclose(file);
}

struct Transfer
{
    int size = 0;
    double parse = 0;
    double write = 0;
    double pasteGrowing = 0;
    double undo = 0;
    double redo = 0;
    double pasteOver = 0;
    double copy = 0;
    double save = 0;
    double open = 0;
};

// Each step as the user takes it, from a 5 x 5 window: paste a block (the
// grids grow), undo, redo, copy it all, paste another block over it, save,
// open a file a spreadsheet wrote; then back to 5 x 5. The two reference
// loops between; the median of each.
Transfer timeTransfers(Window &window, int size, int repetitions)
{
    QTemporaryDir folder;
    const std::string pasted = blockText(size, '\t', 1);
    const std::string over = blockText(size, '\t', 2);
    const std::string spreadsheet = blockText(size, ',', 3);
    const QString csv = folder.filePath(QStringLiteral("spreadsheet.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(spreadsheet.c_str()) < 0)
            qFatal("cannot write %s", qPrintable(csv));
    }
    const QString saved = folder.filePath(QStringLiteral("saved.csv"));
    std::vector<double> parse;
    std::vector<double> write;
    std::vector<double> pasteGrowing;
    std::vector<double> undo;
    std::vector<double> redo;
    std::vector<double> pasteOver;
    std::vector<double> copy;
    std::vector<double> save;
    std::vector<double> open;
    long checksum = 0;
    window.tick(false, false);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        window.setCounts(5, 5);
        window.click();
        std::vector<int> numbers;
        parse.push_back(millisecondsOf([&] { numbers = parseLoop(pasted); }));
        write.push_back(millisecondsOf([&] { writeLoop(numbers, size, folder.filePath(QStringLiteral("loop"))); }));
        checksum += static_cast<long>(numbers.size());

        offer(QByteArray::fromStdString(pasted));
        window.selectFirstCell();
        pasteGrowing.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        undo.push_back(millisecondsOf([&] { window.command(QStringLiteral("Отменить вставку")); }));
        redo.push_back(millisecondsOf([&] { window.command(QStringLiteral("Повторить вставку")); }));
        window.grid(1)->selectAll();
        copy.push_back(millisecondsOf([&] { window.command(QStringLiteral("Копировать")); }));
        if (QGuiApplication::clipboard()->text().toStdString() != pasted)
            qFatal("the copy is not what was pasted at %d x %d", size, size);

        offer(QByteArray::fromStdString(over));
        window.selectFirstCell();
        pasteOver.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        QFile::remove(saved);
        save.push_back(window.commandThroughDialog(QStringLiteral("Сохранить как…"), saved));
        open.push_back(window.commandThroughDialog(QStringLiteral("Открыть…"), csv));
        if (window.grid(1)->ColCount() != size
            || window.grid(1)->Cells(0, 0).toStdString() != spreadsheet.substr(0, spreadsheet.find(',')))
            qFatal("the file did not open at %d x %d", size, size);
    }
    QGuiApplication::clipboard()->clear();
    if (checksum == 0 || QFileInfo(saved).size() < static_cast<qint64>(over.size()))
        qFatal("nothing was read or saved at %d x %d", size, size);
    return {size, median(parse), median(write), median(pasteGrowing), median(undo), median(redo),
            median(pasteOver), median(copy), median(save), median(open)};
}

// A full 1000 x 1000 sum, then a block pasted over its first addend: the
// paste and the marking of every sum as stale, as the user waits for both.
double timePasteOverAnAddend(Window &window, int repetitions)
{
    const QByteArray over = QByteArray::fromStdString(blockText(Large, '\t', 4));
    std::vector<double> paste;
    window.setCounts(Large, Large);
    window.tick(true, false);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        window.click();
        if (!window.grid(3)->accessibleDescription().isEmpty())
            qFatal("the sum is stale after Расчет");
        offer(over);
        window.selectFirstCell();
        paste.push_back(pasteMillisecondsOf([&] { window.command(QStringLiteral("Вставить")); }));
        if (window.grid(3)->accessibleDescription() != StaleSums::note())
            qFatal("the sum is not marked stale after the paste");
    }
    QGuiApplication::clipboard()->clear();
    return median(paste);
}

struct Resizing
{
    double shrink = 0;
    double grow = 0;
    bool kept = false;
};

// A full large grid made 5 x 5 and large again, nothing filled.
Resizing timeResizing(Window &window)
{
    const QString corner = window.grid(1)->Cells(Large - 1, Large - 1);
    window.tick(false, false);
    window.setCounts(5, 5);
    Resizing result;
    result.shrink = millisecondsOf([&] { window.click(); });
    window.setCounts(Large, Large);
    result.grow = millisecondsOf([&] { window.click(); });
    result.kept = !corner.isEmpty() && window.grid(1)->Cells(Large - 1, Large - 1) == corner;
    return result;
}

// In a fresh process: resident size with the window up, then the peak after a
// large fill and sum.
int memoryProbe()
{
    Window window;
    QCoreApplication::processEvents();
    const long start = statusKilobytes("VmRSS:");
    window.setCounts(Large, Large);
    window.tick(true, false);
    window.click();
    window.tick(false, true);
    window.click();
    std::printf("%ld %ld\n", start, statusKilobytes("VmHWM:"));
    return 0;
}

// In a fresh process: resident size with the window up, then after six full
// 1000 x 1000 pastes into the first grid and a Delete of all of it, with every
// step still in the history.
int historyProbe()
{
    Window window;
    QCoreApplication::processEvents();
    const long start = statusKilobytes("VmRSS:");
    TStringGrid *grid = window.grid(1);
    for (int paste = 1; paste <= 6; ++paste) {
        QString line;
        for (int column = 0; column < Large; ++column)
            line += QString::number(paste * 100000 + column) + (column + 1 < Large ? u'\t' : u'\n');
        QGuiApplication::clipboard()->setText(line.repeated(Large));
        grid->setCurrentIndex(grid->model()->index(0, 0));
        window.command(QStringLiteral("Вставить"));
    }
    grid->selectAll();
    window.command(QStringLiteral("Удалить"));
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    if (!grid->Cells(Large - 1, Large - 1).isEmpty() || grid->ColCount() != Large)
        qFatal("the pastes or the delete did not happen");
    std::printf("%ld %ld\n", start, statusKilobytes("VmRSS:"));
    return 0;
}

// Starts the peak resident size (VmHWM) afresh.
void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        qFatal("cannot reset the peak resident size");
}

// In a fresh process: the peak resident size of one 1000 x 1000 paste into
// the 5 x 5 window, over what it held with the text on the clipboard.
int pasteProbe()
{
    Window window;
    offer(QByteArray::fromStdString(blockText(Large, '\t', 1)));
    window.selectFirstCell();
    QCoreApplication::processEvents();
    resetPeak();
    const long start = statusKilobytes("VmRSS:");
    window.command(QStringLiteral("Вставить"));
    if (window.grid(1)->RowCount() != Large)
        qFatal("the paste did not happen");
    std::printf("%ld %ld\n", start, statusKilobytes("VmHWM:"));
    return 0;
}

// In a fresh process: the peak resident size of one 3,000-character value
// pasted over all of a filled 1000 x 1000 addend, over what it held before, and the
// milliseconds the paste took.
int oneValueProbe()
{
    Window window;
    window.setCounts(Large, Large);
    window.tick(true, false);
    window.click();
    const QString value(3000, u'x');
    QGuiApplication::clipboard()->setText(value);
    window.grid(1)->selectAll();
    QCoreApplication::processEvents();
    resetPeak();
    const long start = statusKilobytes("VmRSS:");
    const double milliseconds = millisecondsOf([&] { window.command(QStringLiteral("Вставить")); });
    if (window.grid(1)->Cells(Large - 1, Large - 1) != value)
        qFatal("the value did not fill the addend");
    std::printf("%ld %ld %.1f\n", start, statusKilobytes("VmHWM:"), milliseconds);
    return 0;
}

// In a fresh process: resident size with the window up, then after five full
// 1000 x 1000 fills in a row and five manual sums, each sum after a cell of the
// first addend is typed anew, with every step still undoable; and what the
// steps of the third and fourth fill took a changed cell.
int fillsProbe()
{
    Window window;
    auto *history = window.form().findChild<WindowHistory *>();
    QCoreApplication::processEvents();
    const long start = statusKilobytes("VmRSS:");
    window.setCounts(Large, Large);
    window.tick(true, false);
    std::vector<std::size_t> used;
    for (int fill = 0; fill < 5; ++fill) {
        window.click();
        used.push_back(history->memoryUsed());
    }
    window.tick(false, true);
    for (int sum = 0; sum < 5; ++sum) {
        Window::typeInto(window.grid(1), 0, 0, QString::number(100 + sum));
        window.click();
    }
    QCoreApplication::processEvents();
    const long end = statusKilobytes("VmRSS:");
    int undoable = 0;
    for (; history->canUndo() && undoable < 100; ++undoable)
        history->undo();
    if (undoable != 15)
        qFatal("%d steps could be undone, not 15", undoable);
    const double perCell = static_cast<double>(used[3] - used[1]) / (2.0 * 3 * Large * Large);
    std::printf("%ld %ld %.3f\n", start, end, perCell);
    return 0;
}

// In a fresh process: the history filled to its budget with steps that keep
// texts (pastes of 100 x 100 texts over one another); then one shown cell
// typed as a step, many times, the budget set each time to what the history
// holds, so that each step drops the oldest: the median program CPU a step
// took, in ms, until painted. Then every step undone and redone: the most the history held
// against its budget.
int budgetProbe()
{
    Window window;
    auto *history = window.form().findChild<WindowHistory *>();
    TStringGrid *grid = window.grid(1);
    int paste = 0;
    while (history->memoryUsed() < WindowHistory::DefaultBudget - WindowHistory::DefaultBudget / 100) {
        const QString line = QStringLiteral("text %1\t").arg(paste).repeated(Medium - 1)
                             + QStringLiteral("text %1\n").arg(paste);
        QGuiApplication::clipboard()->setText(line.repeated(Medium));
        window.selectFirstCell();
        window.command(QStringLiteral("Вставить"));
        if (++paste > 10000)
            qFatal("the history does not fill");
    }
    // Exactly full: each step now drops the oldest.
    std::size_t budget = 0;
    std::vector<double> step;
    for (int typed = 0; typed < 41; ++typed) {
        budget = history->memoryUsed();
        history->setMemoryBudget(budget);
        const double before = cpuMilliseconds();
        Window::typeInto(grid, 2, 2, QString::number(typed));
        step.push_back(cpuMilliseconds() - before);
    }
    double most = 0;
    int undos = 0;
    const auto look = [&] {
        most = std::max(most, static_cast<double>(history->memoryUsed()) / static_cast<double>(budget));
    };
    while (history->canUndo()) {
        history->undo();
        ++undos;
        look();
    }
    if (undos < paste - 41)
        qFatal("only %d steps could be undone", undos);
    while (history->canRedo()) {
        history->redo();
        look();
    }
    std::printf("%.4f %.4f\n", median(step), most);
    return 0;
}

// In a fresh process: shows a window and says when it has been painted.
int startupProbe(bool reference)
{
    std::unique_ptr<QWidget> window;
    if (reference) {
        window = std::make_unique<QWidget>();
        window->resize(870, 640);
        new QLabel(QStringLiteral("Введите количество столбцов"), window.get());
    } else {
        applyDesktopIdentity();
        window = std::make_unique<TForm1>();
    }
    window->show();
    // Qt paints a window as it is first exposed.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    std::printf("painted\n");
    std::fflush(stdout);
    return 0;
}

// Process start to "painted" in a fresh process.
double timeStartup(const QString &mode)
{
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForReadyRead(10000))
        qFatal("start-up probe did not paint");
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished();
    return elapsed;
}

struct Startup
{
    double window = 0;
    double reference = 0;
    double ratio = 0;
};

// The window and the one-label reference in turns; the median of each, which
// a shared machine moves less than the fastest, and the median of each start's
// ratio to the reference started beside it, which a load that comes and goes
// during the run moves least.
Startup timeStartups()
{
    std::vector<double> window;
    std::vector<double> reference;
    std::vector<double> ratios;
    for (int run = 0; run < 41; ++run) {
        window.push_back(timeStartup(QStringLiteral("--startup")));
        reference.push_back(timeStartup(QStringLiteral("--startup-reference")));
        ratios.push_back(window.back() / reference.back());
    }
    return {median(window), median(reference), median(ratios)};
}

struct Memory
{
    double startMiB = 0;
    double growthMiB = 0;
    // How long the probe's step took, where it says.
    double milliseconds = 0;
};

Memory measureMemory(const QString &probe)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {probe});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("memory probe failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    const double start = figures.value(0).toDouble() / 1024;
    return {start, figures.value(1).toDouble() / 1024 - start, figures.value(2).toDouble()};
}

struct Fills
{
    double growthMiB = 0;
    double bytesPerCell = 0;
};

Fills measureFills()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fills")});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("fills probe failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {(figures.value(1).toDouble() - figures.value(0).toDouble()) / 1024, figures.value(2).toDouble()};
}

struct Budget
{
    double stepMs = 0;
    double mostOfBudget = 0;
};

Budget measureBudget()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--budget")});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        qFatal("budget probe failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble(), figures.value(1).toDouble()};
}

// Where the window has a real display and a screen reader could listen: a
// listener registered for every event, as a screen reader's is.
class ScreenReaderStandIn
{
public:
    ScreenReaderStandIn()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/screen_reader_stand_in"), QStringList());
        if (!process_.waitForReadyRead(10000))
            qFatal("the screen reader's stand-in did not start");
        listening_ = true;
    }
    ~ScreenReaderStandIn()
    {
        if (!listening_)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
    }
    ScreenReaderStandIn(const ScreenReaderStandIn &) = delete;
    ScreenReaderStandIn &operator=(const ScreenReaderStandIn &) = delete;

    [[nodiscard]] bool listening() const { return listening_; }

private:
    QProcess process_;
    bool listening_ = false;
};

class Report
{
public:
    void target(const QString &what, double value, double limit, const char *unit)
    {
        const bool met = value <= limit;
        allMet_ = allMet_ && met;
        std::printf("  %-58s %8.2f %-3s (at most %.2f)  %s\n", qPrintable(what), value, unit, limit,
                    met ? "met" : "MISSED");
        targets_.append(QJsonObject{{"target", what}, {"value", value}, {"limit", limit}, {"met", met}});
    }

    void kept(bool kept)
    {
        allMet_ = allMet_ && kept;
        std::printf("  %-58s %s\n", "hidden texts kept through shrink and grow", kept ? "met" : "MISSED");
        targets_.append(QJsonObject{{"target", "hidden texts kept"}, {"met", kept}});
    }

    [[nodiscard]] bool allMet() const { return allMet_; }
    [[nodiscard]] QJsonArray targets() const { return targets_; }

private:
    bool allMet_ = true;
    QJsonArray targets_;
};

int runBenchmark(const QString &jsonPath)
{
    const ScreenReaderStandIn screenReader;
    std::vector<Timing> timings;
    Resizing resizing;
    std::vector<Transfer> transfers;
    double pasteOverAddend = 0;
    {
        Window window;
        for (const auto &[size, repetitions] : {std::pair{10, 301}, std::pair{Medium, 41}, std::pair{Large, 7}})
            timings.push_back(timeClicks(window, size, repetitions));
        resizing = timeResizing(window);
        for (const auto &[size, repetitions] : {std::pair{Medium, 21}, std::pair{Large, 5}})
            transfers.push_back(timeTransfers(window, size, repetitions));
        pasteOverAddend = timePasteOverAnAddend(window, 5);
    }
    const Memory memory = measureMemory(QStringLiteral("--memory"));
    const Memory history = measureMemory(QStringLiteral("--history"));
    const Memory paste = measureMemory(QStringLiteral("--paste"));
    const Memory oneValue = measureMemory(QStringLiteral("--one-value"));
    const Fills fills = measureFills();
    const Budget budget = measureBudget();
    const Startup startup = timeStartups();
    // Read afterwards: the bridge comes up once the accessibility bus has answered.
    const bool accessible = QAccessible::isActive();
    std::printf("Matrix-sum benchmark, platform %s, accessibility %s%s; pasted text %s\n",
                qPrintable(QGuiApplication::platformName()), accessible ? "on" : "off",
                screenReader.listening() ? ", a listener registered for every event" : "",
                clipboardOfAnotherProgram() ? "owned by xclip" : "put on the clipboard by this program");

    std::printf("\n%-11s %12s %12s %8s %12s %8s\n", "size", "bare loop", "fill click", "ratio", "sum click",
                "ratio");
    QJsonArray sizes;
    for (const Timing &t : timings) {
        std::printf("%4d x %-4d %9.3f ms %9.3f ms %7.2fx %9.3f ms %7.2fx\n", t.size, t.size, t.bare, t.fill,
                    t.fill / t.bare, t.sum, t.sum / t.bare);
        sizes.append(QJsonObject{{"size", t.size},
                                 {"bare_loop_ms", t.bare},
                                 {"fill_ms", t.fill},
                                 {"sum_ms", t.sum},
                                 {"fill_ratio", t.fill / t.bare},
                                 {"sum_ratio", t.sum / t.bare}});
    }
    const Timing &medium = timings[1];
    const Timing &large = timings[2];
    std::printf("1000 x 1000 -> 5 x 5: %.3f ms, back: %.3f ms; start-up %.1f ms (reference %.1f ms); "
                "resident %.1f MiB at start, +%.1f MiB at peak\n",
                resizing.shrink, resizing.grow, startup.window, startup.reference, memory.startMiB, memory.growthMiB);
    std::printf("six 1000 x 1000 pastes and a Delete of all, every step undoable: resident +%.1f MiB over start\n",
                history.growthMiB);
    std::printf("one 1000 x 1000 paste into the 5 x 5 window: peak +%.1f MiB\n", paste.growthMiB);
    std::printf("one 3,000-character value pasted over a 1000 x 1000 addend: %.1f ms, peak +%.1f MiB\n",
                oneValue.milliseconds, oneValue.growthMiB);
    std::printf("five 1000 x 1000 fills and five manual sums, every step undoable: resident +%.1f MiB over start; "
                "a fill's step %.2f bytes a changed cell\n",
                fills.growthMiB, fills.bytesPerCell);
    std::printf("history at its budget: a one-cell step %.3f ms of program CPU; at most %.3f of the budget after "
                "undo and redo\n",
                budget.stepMs, budget.mostOfBudget);

    std::printf("\n%-11s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s  (ms)\n", "in and out", "parse", "write",
                "paste", "undo", "redo", "copy", "paste on", "save", "open", "");
    QJsonArray transferSizes;
    for (const Transfer &t : transfers) {
        std::printf("%4d x %-4d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", t.size, t.size, t.parse,
                    t.write, t.pasteGrowing, t.undo, t.redo, t.copy, t.pasteOver, t.save, t.open);
        transferSizes.append(QJsonObject{{"size", t.size},
                                         {"parse_loop_ms", t.parse},
                                         {"write_loop_ms", t.write},
                                         {"paste_growing_ms", t.pasteGrowing},
                                         {"undo_ms", t.undo},
                                         {"redo_ms", t.redo},
                                         {"copy_ms", t.copy},
                                         {"paste_over_ms", t.pasteOver},
                                         {"save_ms", t.save},
                                         {"open_ms", t.open}});
    }
    std::printf("1000 x 1000 pasted over an addend of a full sum, every sum marked stale: %.2f ms\n",
                pasteOverAddend);
    std::printf("\nTargets\n");

    Report report;
    report.target(QStringLiteral("fill 1000 x 1000 / bare loop"), large.fill / large.bare, 1.5, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / bare loop"), large.sum / large.bare, 1.5, "x");
    report.target(QStringLiteral("five fills and five sums, resident over start (24 MB)"), fills.growthMiB,
                  24e6 / (1 << 20), "MiB");
    report.target(QStringLiteral("a fill's step, bytes a changed cell"), fills.bytesPerCell, 2, "B");
    report.target(QStringLiteral("one-cell step with the history at its budget, CPU"), budget.stepMs, 1, "ms");
    report.target(QStringLiteral("history after any undo or redo / its budget"), budget.mostOfBudget, 1, "x");
    report.target(QStringLiteral("three full 1000 x 1000 grids, peak over start"), memory.growthMiB, 24, "MiB");
    report.target(QStringLiteral("six full pastes and a Delete, resident over start (128 MB)"), history.growthMiB,
                  128e6 / (1 << 20), "MiB");
    report.target(QStringLiteral("fill 1000 x 1000 / fill 100 x 100"), large.fill / medium.fill, 130, "x");
    report.target(QStringLiteral("sum 1000 x 1000 / sum 100 x 100"), large.sum / medium.sum, 130, "x");
    report.target(QStringLiteral("shrink 1000 x 1000 to 5 x 5 / bare loop"), resizing.shrink / large.bare, 1, "x");
    report.target(QStringLiteral("grow 5 x 5 to 1000 x 1000 / bare loop"), resizing.grow / large.bare, 1, "x");
    report.kept(resizing.kept);
    const Transfer &in = transfers.back();
    report.target(QStringLiteral("paste 1000 x 1000 into 5 x 5 / parse loop"), in.pasteGrowing / in.parse, 4, "x");
    report.target(QStringLiteral("paste 1000 x 1000 over a full grid / parse loop"), in.pasteOver / in.parse, 4, "x");
    report.target(QStringLiteral("paste 1000 x 1000 over an addend, sums marked / parse loop"),
                  pasteOverAddend / in.parse, 4, "x");
    report.target(QStringLiteral("open a 1000 x 1000 CSV / parse loop"), in.open / in.parse, 4, "x");
    report.target(QStringLiteral("undo that paste / parse loop"), in.undo / in.parse, 3, "x");
    report.target(QStringLiteral("redo that paste / parse loop"), in.redo / in.parse, 3, "x");
    report.target(QStringLiteral("save 1000 x 1000 as CSV / write loop"), in.save / in.write, 3, "x");
    report.target(QStringLiteral("copy 1000 x 1000 / write loop"), in.copy / in.write, 3, "x");
    report.target(QStringLiteral("one 1000 x 1000 paste, peak over start (48 MB)"), paste.growthMiB, 48e6 / (1 << 20),
                  "MiB");
    report.target(QStringLiteral("start-up, icon included / a window with one label"), startup.ratio, 1.15, "x");
    std::printf("%s\n", report.allMet() ? "Every target met." : "Some target MISSED.");

    if (!jsonPath.isEmpty()) {
        QFile json(jsonPath);
        if (!json.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(jsonPath));
        json.write(QJsonDocument(QJsonObject{{"platform", QGuiApplication::platformName()},
                                             {"accessibility", accessible},
                                             {"sizes", sizes},
                                             {"shrink_ms", resizing.shrink},
                                             {"grow_ms", resizing.grow},
                                             {"startup_ms", startup.window},
                                             {"startup_reference_ms", startup.reference},
                                             {"startup_ratio", startup.ratio},
                                             {"resident_start_mib", memory.startMiB},
                                             {"peak_growth_mib", memory.growthMiB},
                                             {"history_growth_mib", history.growthMiB},
                                             {"paste_peak_growth_mib", paste.growthMiB},
                                             {"one_value_paste_ms", oneValue.milliseconds},
                                             {"one_value_peak_growth_mib", oneValue.growthMiB},
                                             {"fills_growth_mib", fills.growthMiB},
                                             {"fill_step_bytes_per_cell", fills.bytesPerCell},
                                             {"budget_step_cpu_ms", budget.stepMs},
                                             {"budget_most_after_travel", budget.mostOfBudget},
                                             {"screen_reader_listening", screenReader.listening()},
                                             {"clipboard_of_another_program", clipboardOfAnotherProgram()},
                                             {"in_and_out", transferSizes},
                                             {"paste_over_addend_ms", pasteOverAddend},
                                             {"targets", report.targets()},
                                             {"all_met", report.allMet()}})
                       .toJson());
    }
    return report.allMet() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The reference window is plain Qt, started as Qt starts any program.
    if (arguments.contains(QStringLiteral("--startup-reference"))) {
        QApplication qt(argc, argv);
        return startupProbe(true);
    }
    TApplication application(argc, argv);
    if (!application.Initialize())
        return EXIT_FAILURE;
    if (arguments.contains(QStringLiteral("--memory")))
        return memoryProbe();
    if (arguments.contains(QStringLiteral("--history")))
        return historyProbe();
    if (arguments.contains(QStringLiteral("--paste")))
        return pasteProbe();
    if (arguments.contains(QStringLiteral("--one-value")))
        return oneValueProbe();
    if (arguments.contains(QStringLiteral("--fills")))
        return fillsProbe();
    if (arguments.contains(QStringLiteral("--budget")))
        return budgetProbe();
    if (arguments.contains(QStringLiteral("--startup")))
        return startupProbe(false);
    // For a profiler: the 1000 x 1000 transfers alone.
    if (arguments.contains(QStringLiteral("--transfers"))) {
        const ScreenReaderStandIn screenReader;
        Window window;
        const Transfer large = timeTransfers(window, Large, 11);
        std::printf("paste %.2f x, paste over %.2f x, open %.2f x the parse loop\n", large.pasteGrowing / large.parse,
                    large.pasteOver / large.parse, large.open / large.parse);
        return 0;
    }
    // For a profiler: the 1000 x 1000 clicks alone, many times over.
    if (arguments.contains(QStringLiteral("--clicks"))) {
        Window window;
        const Timing large = timeClicks(window, Large, 101);
        std::printf("fill %.2f x, sum %.2f x the bare loop\n", large.fill / large.bare, large.sum / large.bare);
        return 0;
    }
    const qsizetype json = arguments.indexOf(QStringLiteral("--json"));
    return runBenchmark(json >= 0 ? arguments.value(json + 1) : QString());
}
