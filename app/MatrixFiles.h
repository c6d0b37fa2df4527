#pragma once

#include "app/MatrixWindow.h"

#include <QString>

class TForm;
class TStringGrid;
class WindowHistory;

// Matrices from and to files: opened through the dialog or dropped on a
// grid, saved through the dialog. Each dialog starts in the folder of the
// last file opened or saved, the first where a user keeps documents.
class MatrixFiles
{
public:
    MatrixFiles(TForm *form, const MatrixWindow &window, WindowHistory *history);

    void open(TStringGrid *grid);
    void openInto(TStringGrid *grid, const QString &path);
    void saveAs(TStringGrid *grid);

private:
    // Where a dialog opens: the last file's folder, else the documents folder.
    [[nodiscard]] QString startFolder() const;
    // The file the user chose to save `grid` into, or none.
    [[nodiscard]] QString chooseSavedFile(const TStringGrid *grid);

    TForm *form_;
    MatrixWindow window_;
    WindowHistory *history_;
    QString folder_; // the last file's, once there is one
};
