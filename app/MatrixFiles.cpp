#include "app/MatrixFiles.h"

#include "app/StaleSums.h"
#include "app/WindowHistory.h"
#include "rtl/MatrixFile.h"
#include "rtl/RussianCounts.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TStringGrid.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString FileFilters = QStringLiteral("CSV (*.csv);;TSV (*.tsv *.txt)");
// Every matrix file at once first, whatever its format.
const QString OpenFilters
    = QStringLiteral("Матрицы (*.csv *.tsv *.txt);;") + FileFilters + QStringLiteral(";;Все файлы (*)");

// Where a user keeps documents; the home folder where there is no such
// folder. Not the working folder: started from a menu, that is often the
// program's own, where a user may not write.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

MatrixFiles::MatrixFiles(TForm *form, const MatrixWindow &window, WindowHistory *history)
    : form_(form)
    , window_(window)
    , history_(history)
{
}

// The matrix becomes the file's: its size, shown in the count fields and
// taken by all three grids, and its cells. The dialog's title names the grid
// it opens into. The dialog is gone before the keyboard is taken back.
void MatrixFiles::open(TStringGrid *grid)
{
    const QString path = QFileDialog::getOpenFileName(
        form_, QStringLiteral("Открыть матрицу: ") + grid->accessibleName(), startFolder(), OpenFilters);
    form_->TakeKeyboardBack(grid);
    if (!path.isEmpty())
        openInto(grid, path);
}

// Looked up only when a dialog opens: the user's folders are read from their
// settings, no part of starting the window.
QString MatrixFiles::startFolder() const
{
    return folder_.isEmpty() ? documentsFolder() : folder_;
}

void MatrixFiles::openInto(TStringGrid *grid, const QString &path)
{
    folder_ = QFileInfo(path).absolutePath();
    CellBlock block = MatrixFile::read(path, MaxCount, MaxCount);
    // A file holding nothing is a matrix of one empty cell.
    block.columns = std::max(block.columns, 1);
    block.rows = std::max(block.rows, 1);
    history_->record(QStringLiteral("открытие файла"), [&] {
        window_.showSize(QSize(block.columns, block.rows));
        grid->setBlock({}, block);
    });
    window_.say(grid->accessibleName() + QStringLiteral(": открыт файл ") + QFileInfo(path).fileName()
                + QStringLiteral(", ") + matrixSize(block.columns, block.rows));
}

// The cells the grid shows, in the format the file name asks for. A sum
// that no longer adds up its addends is saved only when the user says so.
void MatrixFiles::saveAs(TStringGrid *grid)
{
    if (grid == window_.grids.back() && window_.staleSums != nullptr && window_.staleSums->any()) {
        QMessageBox question(QMessageBox::Question, TApplication::Title(),
                             QStringLiteral("Сумма устарела. Сохранить всё равно?"), QMessageBox::Yes | QMessageBox::No,
                             form_);
        question.setDefaultButton(QMessageBox::No);
        const bool anyway = question.exec() == QMessageBox::Yes;
        form_->TakeKeyboardBack(grid);
        if (!anyway)
            return;
    }
    const QString path = chooseSavedFile(grid);
    form_->TakeKeyboardBack(grid);
    if (path.isEmpty())
        return;
    folder_ = QFileInfo(path).absolutePath();
    MatrixFile::write(path, grid->cellStore(), QRect(0, 0, grid->ColCount(), grid->RowCount()));
    window_.say(grid->accessibleName() + QStringLiteral(": сохранено в файл ") + QFileInfo(path).fileName());
}

QString MatrixFiles::chooseSavedFile(const TStringGrid *grid)
{
    const QString name = grid->accessibleName();
    QFileDialog dialog(form_, QStringLiteral("Сохранить матрицу как: ") + name, startFolder(), FileFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the extension before it looks for a file to replace, so
    // it asks about the very file that will be written.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The grid's own name is offered, in the chosen format while the user keeps it.
    dialog.selectFile(name + QStringLiteral(".csv"));
    // Only where the suffix changes: a native dialog also tells of the filter
    // it starts with, and a file selected in it then is shown as a whole path
    // written with '/' (Windows' dialogs refuse such a name).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, name](const QString &filter) {
        const QString suffix = filter.startsWith(QLatin1String("TSV")) ? QStringLiteral("tsv") : QStringLiteral("csv");
        const QFileInfo offered(dialog.selectedFiles().value(0));
        dialog.setDefaultSuffix(suffix);
        if (offered.completeBaseName() == name && offered.suffix() != suffix)
            dialog.selectFile(name + u'.' + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
