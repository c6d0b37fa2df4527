#pragma once

#include <QString>

// What the window takes in memory, each figure from a fresh copy of this
// program started in one of its probe modes, which prints what it found.
namespace bench {

struct Memory
{
    double startMiB = 0;
    double growthMiB = 0;
    // How long the probe's step took, where it says.
    double milliseconds = 0;
};

// A probe's figures: resident MiB at its start, what it grew by, and the
// milliseconds of its step where it times one.
Memory measureMemory(const QString &probe);

struct Fills
{
    double growthMiB = 0;
    double bytesPerCell = 0;
};

Fills measureFills();

struct Budget
{
    double stepMs = 0;
    double mostOfBudget = 0;
};

Budget measureBudget();

// The probes, run in the fresh process (--memory, --history, --paste,
// --one-value, --fills, --budget).
int memoryProbe();
int historyProbe();
int pasteProbe();
int oneValueProbe();
int fillsProbe();
int budgetProbe();

} // namespace bench
