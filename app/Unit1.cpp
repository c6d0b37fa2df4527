#include "app/Unit1.h"

#include "ui_Unit1.h"

#include "app/MatrixEditing.h"
#include "app/MatrixWindow.h"
#include "app/StaleSums.h"
#include "app/WindowHistory.h"

#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "rtl/RandomSource.h"
#include "rtl/RussianCounts.h"

#include <QRegion>
#include <QShortcut>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int DigitBound = 10;

// A refused count is selected in its field, so that after the box the user
// types the correction straight over it.
[[nodiscard]] int readCount(TEdit *edit, const TLabel *label, const QString &tooLarge)
{
    try {
        const int count = StrToInt(edit->Text());
        if (count > MaxCount)
            throw Exception(tooLarge);
        return count;
    } catch (Exception &e) {
        e.setPlace(label->text());
        edit->setFocus();
        edit->selectAll();
        throw;
    }
}

// A refused cell becomes the current one, in view and with the keyboard, so
// that after the box the user types the correction at once.
void placeRefused(EConvertError &e, TStringGrid *grid, int column, int row)
{
    e.setPlace(grid->CellDescription(column, row));
    grid->FocusCell(column, row);
}

// Small enough to be inlined: the sum reads two million cells through here.
[[nodiscard]] std::int32_t readCell(TStringGrid *grid, int column, int row)
{
    try {
        return grid->CellAsInteger(column, row);
    } catch (EConvertError &e) {
        placeRefused(e, grid, column, row);
        throw;
    }
}

} // namespace

TForm1::TForm1(QWidget *owner)
    : TForm(owner)
    , ui(std::make_unique<Ui::TForm1>())
    , random_(std::make_unique<ClockSeededRandom>())
{
    ui->setupUi(this);
    staleSums_ = new StaleSums({ui->StringGrid1, ui->StringGrid2, ui->StringGrid3}, this);
    window_ = {{ui->StringGrid1, ui->StringGrid2, ui->StringGrid3}, ui->Edit1, ui->Edit2, staleSums_};
    history_ = new WindowHistory(window_, this);
    // A click is one step of the history, also when a refused number cuts it
    // short. What is still being typed into a cell is a step of its own before
    // it, however the button is pressed: a screen reader's or voice control's
    // press leaves the editor open, and the click must read what is shown.
    BindEvents({{QStringLiteral("Button1Click"), [this](QObject *Sender) {
                     for (auto *grid : {ui->StringGrid1, ui->StringGrid2})
                         grid->commitEdit();
                     history_->record(QStringLiteral("расчет"), [&] { Button1Click(Sender); });
                 }}});

    new MatrixEditing(this, window_, history_);

    // A sum stands level with its addends however far the user scrolls.
    TStringGrid::ScrollTogether(ui->StringGrid1, ui->StringGrid2);
    TStringGrid::ScrollTogether(ui->StringGrid2, ui->StringGrid3);

    // "Расчет" from the keyboard: Enter in a count field, Ctrl+Enter anywhere,
    // each exactly as a click.
    for (auto *edit : {ui->Edit1, ui->Edit2})
        connect(edit, &QLineEdit::returnPressed, ui->Button1, &QAbstractButton::click);
    auto *calculate = new QShortcut(this);
    calculate->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connect(calculate, &QShortcut::activated, ui->Button1, &QAbstractButton::click);
}

TForm1::~TForm1() = default;

void TForm1::setRandomSource(std::unique_ptr<RandomSource> source)
{
    random_ = std::move(source);
}

// Each step takes effect at once and an error stops the rest: a refused row
// count leaves the grids with their new column counts, a refused cell leaves
// the sums written before it.
void TForm1::Button1Click(QObject * /*Sender*/)
{
    const int columns
        = readCount(ui->Edit1, ui->Label2, QStringLiteral("Количество столбцов не может быть больше 1000"));
    window_.setColCount(columns);

    const int rows = readCount(ui->Edit2, ui->Label3, QStringLiteral("Количество строк не может быть больше 1000"));
    window_.setRowCount(rows);

    const bool randomFill = ui->CheckBox1->Checked();
    const bool manualEntry = ui->CheckBox2->Checked();
    // A count below 1 fills nothing; a negative one must not reach QRect's arithmetic.
    const QRect area(0, 0, std::max(columns, 0), std::max(rows, 0));
    if (randomFill && !manualEntry) {
        staleSums_->calculating();
        try {
            fillRandomly(columns, rows);
        } catch (...) {
            staleSums_->calculated({});
            throw;
        }
        staleSums_->calculated(QRegion(area));
    } else if (manualEntry && !randomFill) {
        sumTyped(columns, rows);
    }
    // Heard, as it is seen: what was done, and at what size.
    const QString size = matrixSize(ui->StringGrid3->ColCount(), ui->StringGrid3->RowCount());
    if (area.isEmpty() || randomFill == manualEntry)
        window_.say(QStringLiteral("Только размер: ") + size);
    else
        window_.say((randomFill ? QStringLiteral("Случайные числа и сумма: ") : QStringLiteral("Сумма: ")) + size);
}

// Column by column, top to bottom; of each cell's two draws the first matrix
// takes the earlier. A column's draws are taken, and its cells written, at once.
void TForm1::fillRandomly(int columns, int rows)
{
    const GridUpdate update({ui->StringGrid1, ui->StringGrid2, ui->StringGrid3});
    random_->Randomize();
    const auto height = static_cast<std::size_t>(std::max(rows, 0));
    std::vector<std::int32_t> draws(2 * height);
    std::vector<std::int32_t> first(height);
    std::vector<std::int32_t> second(height);
    std::vector<std::int32_t> sum(height);
    for (int column = 0; column < columns; ++column) {
        random_->Random(draws, DigitBound);
        for (std::size_t row = 0; row < height; ++row) {
            first[row] = draws[2 * row];
            second[row] = draws[2 * row + 1];
            sum[row] = first[row] + second[row];
        }
        ui->StringGrid1->setColumnAsIntegers(column, 0, first);
        ui->StringGrid2->setColumnAsIntegers(column, 0, second);
        ui->StringGrid3->setColumnAsIntegers(column, 0, sum);
    }
}

// The addend grids are only read; a column's sums are written before the next
// column is read, and a refused cell leaves the sums before it on screen. Only
// those are sums of these addends: the ones after it are the last Расчет's.
// A sum is exact: two 32-bit addends can add up past 32 bits, and such a sum
// is written as its decimal text.
void TForm1::sumTyped(int columns, int rows)
{
    const GridUpdate update({ui->StringGrid3});
    std::vector<std::int32_t> sums;
    sums.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    std::vector<std::pair<int, std::int64_t>> wide;
    const auto writeColumn = [&](int column) {
        ui->StringGrid3->setColumnAsIntegers(column, 0, sums);
        for (const auto &[at, sum] : wide)
            ui->StringGrid3->setCells(column, at, QString::number(sum));
    };
    int column = 0;
    int row = 0;
    try {
        for (column = 0; column < columns; ++column) {
            sums.clear();
            wide.clear();
            for (row = 0; row < rows; ++row) {
                // The first grid is read first.
                const std::int32_t first = readCell(ui->StringGrid1, column, row);
                const std::int32_t second = readCell(ui->StringGrid2, column, row);
                std::int32_t sum = 0;
                if (__builtin_add_overflow(first, second, &sum))
                    wide.emplace_back(row, std::int64_t{first} + second);
                sums.push_back(sum);
            }
            writeColumn(column);
        }
    } catch (const EConvertError &) {
        writeColumn(column);
        staleSums_->calculated(QRegion(0, 0, column, rows) + QRegion(column, 0, 1, row));
        throw;
    }
    staleSums_->calculated(QRegion(0, 0, std::max(columns, 0), std::max(rows, 0)));
}
