#include "app/Unit1.h"

#include "ui_Unit1.h"

#include "rtl/Exceptions.h"
#include "rtl/IntConversion.h"
#include "rtl/IntMatrix.h"
#include "rtl/RandomSource.h"

#include <array>

namespace {

// Counts up to this are filled and summed in full; a larger one would only
// make the window unusable for minutes and is refused.
constexpr int MaxCount = 1000;
constexpr int DigitBound = 10;

[[nodiscard]] int readCount(const TEdit *edit, const QString &tooLarge)
{
    const int count = StrToInt(edit->Text());
    if (count > MaxCount)
        throw Exception(tooLarge);
    return count;
}

} // namespace

TForm1::TForm1(QWidget *owner)
    : TForm(owner)
    , ui(std::make_unique<Ui::TForm1>())
    , random_(std::make_unique<ClockSeededRandom>())
{
    ui->setupUi(this);
    BindEvents({{QStringLiteral("Button1Click"), [this](QObject *Sender) { Button1Click(Sender); }}});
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
    const std::array grids{ui->StringGrid1, ui->StringGrid2, ui->StringGrid3};

    const int columns = readCount(ui->Edit1, QStringLiteral("Количество столбцов не может быть больше 1000"));
    for (auto *grid : grids)
        grid->setColCount(columns);

    const int rows = readCount(ui->Edit2, QStringLiteral("Количество строк не может быть больше 1000"));
    for (auto *grid : grids)
        grid->setRowCount(rows);

    const bool randomFill = ui->CheckBox1->Checked();
    const bool manualEntry = ui->CheckBox2->Checked();
    if (randomFill && !manualEntry)
        fillRandomly(columns, rows);
    else if (manualEntry && !randomFill)
        sumTyped(columns, rows);
}

// Column by column, top to bottom; the first matrix takes the earlier draw.
void TForm1::fillRandomly(int columns, int rows)
{
    IntMatrix first(columns, rows);
    IntMatrix second(columns, rows);
    IntMatrix sum(columns, rows);
    random_->Randomize();
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            first(column, row) = random_->Random(DigitBound);
            second(column, row) = random_->Random(DigitBound);
            sum(column, row) = first(column, row) + second(column, row);
            ui->StringGrid1->setCells(column, row, IntToStr(first(column, row)));
            ui->StringGrid2->setCells(column, row, IntToStr(second(column, row)));
            ui->StringGrid3->setCells(column, row, IntToStr(sum(column, row)));
        }
    }
}

// The addend grids are only read; each sum is written before the next cell is read.
void TForm1::sumTyped(int columns, int rows)
{
    IntMatrix first(columns, rows);
    IntMatrix second(columns, rows);
    IntMatrix sum(columns, rows);
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            first(column, row) = StrToInt(ui->StringGrid1->Cells(column, row));
            second(column, row) = StrToInt(ui->StringGrid2->Cells(column, row));
            sum(column, row) = wrappingAdd(first(column, row), second(column, row));
            ui->StringGrid3->setCells(column, row, IntToStr(sum(column, row)));
        }
    }
}
