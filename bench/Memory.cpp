#include "bench/Memory.h"

#include "app/WindowHistory.h"
#include "bench/Window.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace bench {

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

namespace {

// Runs this program in a probe mode and reads the figures it prints.
QList<double> probeFigures(const QString &mode, int milliseconds)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(milliseconds) || child.exitCode() != 0)
        qFatal("probe %s failed", qPrintable(mode));
    QList<double> figures;
    for (const QByteArray &figure : child.readAllStandardOutput().trimmed().split(' '))
        figures << figure.toDouble();
    return figures;
}

} // namespace

Memory measureMemory(const QString &probe)
{
    const QList<double> figures = probeFigures(probe, 120000);
    const double start = figures.value(0) / 1024;
    return {start, figures.value(1) / 1024 - start, figures.value(2)};
}

Fills measureFills()
{
    const QList<double> figures = probeFigures(QStringLiteral("--fills"), 120000);
    return {(figures.value(1) - figures.value(0)) / 1024, figures.value(2)};
}

Budget measureBudget()
{
    const QList<double> figures = probeFigures(QStringLiteral("--budget"), 300000);
    return {figures.value(0), figures.value(1)};
}

} // namespace bench
