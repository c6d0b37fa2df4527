#pragma once

#include "app/MatrixWindow.h"
#include "app/WindowHistory.h"

#include <QString>

// Undo and redo as the user meets them: as in a spreadsheet, the user is
// taken to what the step changed, and hears which step it was.
class HistoryNavigation
{
public:
    HistoryNavigation(const MatrixWindow &window, WindowHistory *history);

    void undo();
    void redo();

private:
    void arrive(const WindowHistory::Travel &travel, const QString &done) const;
    void goTo(const WindowChange &change) const;

    MatrixWindow window_;
    WindowHistory *history_;
};
