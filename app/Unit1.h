#pragma once

#include "app/MatrixWindow.h"
#include "vcl/TForm.h"

#include <memory>

class RandomSource;
class StaleSums;
class WindowHistory;

namespace Ui {
class TForm1;
}

// The matrix-sum window: first matrix + second matrix = sum.
class TForm1 : public TForm
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *owner = nullptr);
    ~TForm1() override;

    // Where random fill takes its digits from; a test can script the draws.
    void setRandomSource(std::unique_ptr<RandomSource> source);

private:
    // "Расчет": sizes the grids to the typed counts, then fills and sums them.
    void Button1Click(QObject *Sender);
    void fillRandomly(int columns, int rows);
    void sumTyped(int columns, int rows);

    std::unique_ptr<Ui::TForm1> ui;
    MatrixWindow window_;
    StaleSums *staleSums_ = nullptr;
    WindowHistory *history_ = nullptr;
    std::unique_ptr<RandomSource> random_;
};
