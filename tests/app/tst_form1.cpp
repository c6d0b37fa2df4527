/*
 * Drives the matrix-sum form through its own controls and checks what a user sees, hears and can
 * do next from the keyboard. A test fills the grids and count fields through the FormDriver
 * helpers, starts a calculation, then compares grid texts and sizes, caught message boxes, focus
 * or spoken text. Grids 1 and 2 hold the addends and grid 3 the sum. Functions ending in _data
 * build the table whose rows the function of the same name fetches. The helpers and Cells() take
 * the column first, while model indexes and the literal Texts tables go row by row.
 */
#include "app/DesktopIdentity.h"
#include "app/Unit1.h"
#include "rtl/RandomSource.h"
#include "support/ApplicationTestMain.h"
#include "support/FormDriver.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/TApplication.h"
#include "vcl/TCheckBox.h"
#include "vcl/TEdit.h"
#include "vcl/TLabel.h"
#include "vcl/TStringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QMap>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <array>
#include <limits>

namespace {

// Hands out 0, 1, 2, ... 9, 0, 1, ... and counts reseeds, so a test can tell
// which draw went where.
class CountingRandom final : public RandomSource
{
public:
    // The count lives in the test, since the source itself is handed over to the form. It has to
    // be alive whenever Randomize() is called.
    explicit CountingRandom(int *reseeds)
        : reseeds_(reseeds)
    {
    }
    void Randomize() override { ++*reseeds_; }
    // With a bound of 10 the eleventh draw is 10 % 10 = 0 again. The base class fills a span by
    // calling this function once for each element, so single draws and spans take their numbers
    // from one sequence.
    int Random(int bound) override { return next_++ % bound; }

private:
    int *reseeds_;
    int next_ = 0;
};

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which it calls around
// them, and the _data functions, which it uses as tables. QObject must stay the first base, as moc
// requires. FormDriver is a private base, so its helpers are called here without a qualifier.
class tst_Form1 : public QObject, private FormDriver
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithEmptyFiveByFiveGridsAndFocusInTheFirst();
    void takesItsMenuEntrysNameAndIconBeforeItIsShown();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void captionsFitTheirControls();
    void everyControlAsksForTheStandInFaceByName();
    void controlsKeepTheirPlacesAtAnySize();
    void tabVisitsTheControlsInDesignedOrder();
    void onlyTheAddendGridsTakeTyping();

    void randomFillWritesDigitsAndTheirSums();
    void randomFillDrawsFirstAddendFirstColumnByColumn();
    void manualEntryShowsTheSum_data();
    void manualEntryShowsTheSum();
    void manualEntryStopsAtTheFirstRefusedCell_data();
    void manualEntryStopsAtTheFirstRefusedCell();
    void refusedCellMidwayKeepsEarlierSumsAndLaterOldTexts();
    void onlyResizesWhenNeitherOrBothBoxesAreTicked_data();
    void onlyResizesWhenNeitherOrBothBoxesAreTicked();
    void aCalculationSaysWhatItDid_data();
    void aCalculationSaysWhatItDid();
    void countsBelowOneShowOneCellAndFillNothing_data();
    void countsBelowOneShowOneCellAndFillNothing();
    void refusedColumnCountLeavesTheGridsUntouched_data();
    void refusedColumnCountLeavesTheGridsUntouched();
    void refusedRowCountKeepsTheNewColumnCounts_data();
    void refusedRowCountKeepsTheNewColumnCounts();
    void countsAboveTenAreFilledInFull_data();
    void countsAboveTenAreFilledInFull();
    void nextClickAfterAnErrorRunsAfresh();

    void ctrlEnterCommitsTheCellBeingTypedAndCalculates();
    void anAccessiblePressKeepsTheCellBeingTypedAsAStepOfItsOwn();
    void enterInACountFieldCalculates_data();
    void enterInACountFieldCalculates();
    void refusedCellIsShownWithTheKeyboardInItAfterTheBox_data();
    void refusedCellIsShownWithTheKeyboardInItAfterTheBox();
    void refusedCountIsSelectedWithTheKeyboardInItAfterTheBox_data();
    void refusedCountIsSelectedWithTheKeyboardInItAfterTheBox();
    void gridsScrollTogether();
    void theSmallestNumberShowsWholeInItsTooltip();

private:
    void sumOneCell(const QString &first, const QString &second);

    std::unique_ptr<TForm1> form_;
    // Tests rely on takeTexts() to empty the catcher, so that a later check in the same test sees
    // only newer boxes.
    std::unique_ptr<MessageBoxCatcher> boxes_;
};

// Runs before each test function and again for each row of its table, so no case sees the grids of
// another. A failed QVERIFY returns early, and Qt Test then skips the test body, which therefore
// never meets a null boxes_.
void tst_Form1::init()
{
    form_ = std::make_unique<TForm1>();
    QVERIFY(open(form_.get()));
    boxes_ = std::make_unique<MessageBoxCatcher>();
}

// Takes things down in the reverse order of init(). Resetting a null pointer does nothing, so this
// also holds when init() stopped halfway.
void tst_Form1::cleanup()
{
    boxes_.reset();
    form_.reset();
}

// Types one addend into each grid's first cell and sums the 1 x 1 matrices.
void tst_Form1::sumOneCell(const QString &first, const QString &second)
{
    // The texts are typed while the grids still have their opening 5 x 5 size. The calculation
    // then cuts them to 1 x 1, which keeps cell 0, 0.
    typeIntoCell(grid(1), 0, 0, first);
    typeIntoCell(grid(2), 0, 0, second);
    enterCounts(QStringLiteral("1"), QStringLiteral("1"));
    // Manual entry alone, so the typed texts are summed and nothing is drawn at random.
    tick(false, true);
    calculate();
}

void tst_Form1::startsWithEmptyFiveByFiveGridsAndFocusInTheFirst()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
    // One inner list for each row, each holding five empty cells.
    const Texts empty(5, QStringList(5, QString()));
    for (int number = 1; number <= 3; ++number) {
        QCOMPARE(size(grid(number)), QSize(5, 5));
        QCOMPARE(shown(grid(number)), empty);
        QVERIFY(grid(number)->horizontalHeader()->isHidden());
        QVERIFY(grid(number)->verticalHeader()->isHidden());
    }
    QCOMPARE(control<TEdit>("Edit1")->text(), QString());
    QCOMPARE(control<TEdit>("Edit2")->text(), QString());
    QVERIFY(!control<TCheckBox>("CheckBox1")->isChecked());
    QVERIFY(!control<TCheckBox>("CheckBox2")->isChecked());
    QCOMPARE(QApplication::focusWidget(), grid(1));
}

void tst_Form1::takesItsMenuEntrysNameAndIconBeforeItIsShown()
{
    // The window icon belongs to the whole application. Clearing it first means that an icon set
    // earlier in the run cannot satisfy the checks below.
    QApplication::setWindowIcon(QIcon());
    applyDesktopIdentity();
    // A new window is needed because init() has already opened form_, too late to observe what a
    // window has when it first appears.
    TForm1 window;
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.matrixsum.MatrixSum"));
    // The window handle is read only after this call, since a widget has no QWindow until its
    // native window is created.
    window.show();
    // The platform's window has it from the start: a title bar drawn by the
    // program shows it in its first paint.
    QCOMPARE(window.windowHandle()->icon().availableSizes(), (QList<QSize>{{48, 48}}));
    // The pictures a task switcher wants follow the first paint.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The retry keeps events running while it waits, so the list can grow from the 48 pixel
    // picture to all three.
    QTRY_COMPARE(window.windowHandle()->icon().availableSizes(), (QList<QSize>{{48, 48}, {128, 128}, {256, 256}}));
    // QIcon may return a smaller pixmap than the one asked for, so the size itself shows that the
    // largest picture is present.
    QCOMPARE(window.windowIcon().pixmap(256).size(), QSize(256, 256));
}

// Each rectangle is left, top, width and height in pixels within the form. An empty text stands
// for a blank caption and for a control that has no text property at all.
void tst_Form1::controlsSitWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    QTest::newRow("first grid") << "StringGrid1" << QRect(16, 32, 185, 153) << "";
    QTest::newRow("second grid") << "StringGrid2" << QRect(288, 32, 193, 153) << "";
    QTest::newRow("sum grid") << "StringGrid3" << QRect(568, 32, 209, 153) << "";
    QTest::newRow("plus") << "Label1" << QRect(240, 96, 6, 13) << "+";
    QTest::newRow("button") << "Button1" << QRect(496, 88, 57, 49) << QStringLiteral("Расчет");
    QTest::newRow("column count") << "Edit1" << QRect(24, 240, 33, 21) << "";
    QTest::newRow("column prompt") << "Label2" << QRect(80, 240, 153, 13) << QStringLiteral("Введите количество столбцов");
    QTest::newRow("row count") << "Edit2" << QRect(24, 280, 33, 21) << "";
    QTest::newRow("row prompt") << "Label3" << QRect(80, 280, 135, 13) << QStringLiteral("Введите количество строк");
    QTest::newRow("random fill") << "CheckBox1" << QRect(336, 240, 161, 17) << QStringLiteral("Случайный ввод чисел");
    QTest::newRow("manual entry") << "CheckBox2" << QRect(336, 272, 169, 25) << QStringLiteral("Ввод чисел вручную");
}

void tst_Form1::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // Looked up as a plain QWidget, because the rows mix grids, labels, edits, check boxes and a
    // button.
    const auto *widget = form_->findChild<QWidget *>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    // Reading the property by name works without knowing the control's type. A widget without it
    // gives an invalid QVariant, which is compared as an empty string.
    const QVariant caption = widget->property("text");
    QCOMPARE(caption.isValid() ? caption.toString() : QString(), text);
}

// The design's face is not on Linux; the one standing in for it must be
// narrow enough for every caption to fit its designed width.
void tst_Form1::captionsFitTheirControls()
{
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        const auto *label = control<TLabel>(name);
        // The advance is the width of the whole caption on one line. For Label2 it has to stay
        // within the designed 153 pixels.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->width(), qPrintable(QStringLiteral("%1 needs %2 px").arg(name).arg(needed)));
        QVERIFY(label->fontMetrics().height() <= label->height());
    }
    for (const char *name : {"CheckBox1", "CheckBox2"}) {
        const auto *box = control<TCheckBox>(name);
        // A check box also needs room for its indicator and the gap after it, so its size hint is
        // measured instead of the bare text.
        QVERIFY2(box->sizeHint().width() <= box->width(),
                 qPrintable(QStringLiteral("%1 needs %2 px").arg(name).arg(box->sizeHint().width())));
    }
}

// Asked for the design's face by its own name, Qt would search every font on
// the system for fallbacks at start-up; the controls name the stand-in, at the
// designed size.
void tst_Form1::everyControlAsksForTheStandInFaceByName()
{
    // The form and its direct children are checked. Widgets deeper down, such as a grid's
    // viewport, are parts of a control and are left out.
    QWidgetList widgets{form_.get()};
    widgets += form_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *widget : widgets) {
        QCOMPARE(widget->font().families(), QStringList{QStringLiteral("Liberation Sans")});
        QCOMPARE(widget->font().pointSize(), 8);
        QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));
    }
}

// Larger, smaller and back, as a user or a window manager sizes it: every
// control stays at its designed place and size; the window sets no minimum,
// so made small it simply shows less.
void tst_Form1::controlsKeepTheirPlacesAtAnySize()
{
    // As opened, every control is where the description puts it (controlsSitWhereDesigned).
    QMap<QString, QRect> designed;
    QList<const QWidget *> controls;
    for (const QWidget *control : form_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A menu is a child by ownership but a window on screen, so it has no designed place
        // inside the form.
        if (control->isWindow()) // the grids' menu
            continue;
        controls << control;
        designed.insert(control->objectName(), control->geometry());
    }
    // One entry for each row of controlsSitWhereDesigned_data(). An unnamed control or a repeated
    // name could overwrite an entry and lower the count.
    QCOMPARE(designed.size(), 11);
    // This size includes the window frame, while size() below is that of the inner area alone.
    QCOMPARE(form_->frameGeometry().size(), QSize(870, 640));
    QCOMPARE(form_->minimumSize(), QSize(0, 0));

    const QSize opened = form_->size();
    // The 1 x 1 step can succeed only because the minimum size is zero. Coming back to the opened
    // size at the end shows any shift left behind by the steps before it.
    for (const QSize size : {opened + QSize(300, 200), QSize(1600, 981), QSize(400, 300), QSize(1, 1), opened}) {
        form_->resize(size);
        QCOMPARE(form_->size(), size);
        for (const QWidget *control : std::as_const(controls))
            QVERIFY2(control->geometry() == designed.value(control->objectName()),
                     qPrintable(QStringLiteral("%1 at %2 x %3").arg(control->objectName()).arg(size.width()).arg(size.height())));
    }
}

void tst_Form1::tabVisitsTheControlsInDesignedOrder()
{
    const QStringList order{"StringGrid1", "StringGrid2", "StringGrid3", "Button1",
                            "Edit1",       "Edit2",       "CheckBox1",   "CheckBox2"};
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Eight presses after the starting name give nine names, so the last one shows that the order
    // wraps round to the first grid.
    for (int i = 0; i < order.size(); ++i) {
        // The focus widget is asked for anew each time, because every Tab moves it. One press has
        // to leave a grid altogether, not step to its next cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order + QStringList{"StringGrid1"});
}

void tst_Form1::onlyTheAddendGridsTakeTyping()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("12"));
    typeIntoCell(grid(2), 4, 4, QStringLiteral("-3"));

    const QModelIndex cell = grid(3)->model()->index(0, 0);
    grid(3)->scrollTo(cell); // the grids scrolled together to the last cell typed
    QTest::mouseClick(grid(3)->viewport(), Qt::LeftButton, {}, grid(3)->visualRect(cell).center());
    QTest::keyClicks(grid(3), QStringLiteral("5"));
    // F2 and plain typing are the usual ways to open an editor in an item view. The keys after
    // this go to whatever has the focus, so an editor, had one opened, would take the 5 and Return
    // would store it.
    QTest::keyClick(grid(3), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The focus still being on the grid itself means that no editor is open.
    QCOMPARE(QApplication::focusWidget(), grid(3));
    QCOMPARE(grid(3)->Cells(0, 0), QString());
}

void tst_Form1::randomFillWritesDigitsAndTheirSums()
{
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    tick(true, false);
    calculate();

    QVERIFY(boxes_->boxes().isEmpty());
    // Anchored at both ends, so an empty text or a two-digit number such as 10 does not match.
    const QRegularExpression digit(QStringLiteral("^[0-9]$"));
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(3, 2));
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) {
            const QString first = grid(1)->Cells(column, row);
            const QString second = grid(2)->Cells(column, row);
            QVERIFY2(digit.match(first).hasMatch(), qPrintable(first));
            QVERIFY2(digit.match(second).hasMatch(), qPrintable(second));
            // The digits differ from run to run, so the sum is worked out from what the two addend
            // grids show.
            QCOMPARE(grid(3)->Cells(column, row), QString::number(first.toInt() + second.toInt()));
        }
    }
}

void tst_Form1::randomFillDrawsFirstAddendFirstColumnByColumn()
{
    int reseeds = 0;
    // Replaces the form's own source before the first calculation, which makes every digit below
    // predictable.
    form_->setRandomSource(std::make_unique<CountingRandom>(&reseeds));
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    tick(true, false);
    calculate();

    // Draws 0..11 in order: column 0 row 0 takes 0 and 1, column 0 row 1 takes 2 and 3, ...
    QCOMPARE(shown(grid(1)), (Texts{{"0", "4", "8"}, {"2", "6", "0"}}));
    // The last pair, draws 10 and 11, wraps to 0 and 1 at column 2, row 1 and sums to 1. The pair
    // before it, 8 and 9, gives the 17 above it.
    QCOMPARE(shown(grid(2)), (Texts{{"1", "5", "9"}, {"3", "7", "1"}}));
    QCOMPARE(shown(grid(3)), (Texts{{"1", "9", "17"}, {"5", "13", "1"}}));
    QCOMPARE(reseeds, 1);

    // One more calculation adds exactly one reseed, whatever the number of cells drawn.
    calculate();
    QCOMPARE(reseeds, 2);
}

void tst_Form1::manualEntryShowsTheSum_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("sum");

    QTest::newRow("leading space and plus sign") << " 7" << "+3" << "10";
    // A dollar sign marks hexadecimal just as 0x does, so $A is 10.
    QTest::newRow("dollar hex") << "$A" << "0" << "10";
    QTest::newRow("minus zero") << "-0" << "5" << "5";
    QTest::newRow("negative result") << "-12" << "0x2" << "-10";
    // Exact, past 32 bits as well.
    QTest::newRow("past the largest") << "2147483647" << "1" << "2147483648";
    // Each addend still fits 32 bits and only the sum leaves that range. An addend outside it is
    // refused, as the next table shows.
    QTest::newRow("past the smallest") << "-2147483648" << "-1" << "-2147483649";
    // $7FFFFFFF is 2147483647 written in hexadecimal, so the sum is twice that number.
    QTest::newRow("largest twice") << "2147483647" << "$7FFFFFFF" << "4294967294";
    QTest::newRow("smallest twice") << "-2147483648" << "-2147483648" << "-4294967296";
}

void tst_Form1::manualEntryShowsTheSum()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, sum);

    sumOneCell(first, second);

    // Checked before the sum, so an unexpected refusal is reported with its own message.
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(shown(grid(3)), Texts{{sum}});
    // The addends stay as they were typed: the space in " 7" is kept and "$A" is not rewritten as
    // 10.
    QCOMPARE(grid(1)->Cells(0, 0), first);
    QCOMPARE(grid(2)->Cells(0, 0), second);
}

void tst_Form1::manualEntryStopsAtTheFirstRefusedCell_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");

    // A blank before the number is accepted, as the table above shows, but one after it is not.
    QTest::newRow("trailing space") << "7 " << "1" << "'7 ' is not a valid integer value.";
    // Both cells are bad, and the message names x alone, which fixes the order of reading.
    QTest::newRow("first grid read before second") << "x" << "y" << "'x' is not a valid integer value.";
    QTest::newRow("second grid") << "1" << "1.5" << "'1.5' is not a valid integer value.";
    QTest::newRow("past the largest") << "2147483648" << "0" << "'2147483648' is not a valid integer value.";
    // The tags have to reach the box as plain characters, not as bold text.
    QTest::newRow("markup shown as typed") << "<b>1</b>" << "0" << "'<b>1</b>' is not a valid integer value.";
}

void tst_Form1::manualEntryStopsAtTheFirstRefusedCell()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);

    sumOneCell(first, second);

    // Exactly one box: the calculation ends at the first bad cell and does not go on to report
    // others.
    QCOMPARE(boxes_->takeTexts(), QStringList{message});
    QCOMPARE(grid(3)->Cells(0, 0), QString());
}

// The sums are written column by column; a bad cell at column 1, row 0 stops
// after column 0, and the rest of the sum grid keeps what it showed before.
void tst_Form1::refusedCellMidwayKeepsEarlierSumsAndLaterOldTexts()
{
    // Each inner list is a row, so the "bad" typed further down lands at column 1, row 0.
    typeMatrix(grid(1), {{"1", "2", "3"}, {"4", "5", "6"}});
    typeMatrix(grid(2), {{"10", "20", "30"}, {"40", "50", "60"}});
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    tick(false, true);
    calculate();
    QCOMPARE(shown(grid(3)), (Texts{{"11", "22", "33"}, {"44", "55", "66"}}));

    typeMatrix(grid(1), {{"100", "bad", "300"}, {"400", "500", "600"}});
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList{"'bad' is not a valid integer value."});
    // Column 0 was summed anew as 100 + 10 and 400 + 40 before the bad cell was reached. Columns 1
    // and 2 still show the sums of the first run, even 55 and 66, whose first addends have
    // changed.
    QCOMPARE(shown(grid(3)), (Texts{{"110", "22", "33"}, {"440", "55", "66"}}));
    QCOMPARE(shown(grid(1)), (Texts{{"100", "bad", "300"}, {"400", "500", "600"}}));
}

void tst_Form1::onlyResizesWhenNeitherOrBothBoxesAreTicked_data()
{
    QTest::addColumn<bool>("randomFill");
    QTest::addColumn<bool>("manualEntry");
    QTest::newRow("neither") << false << false;
    QTest::newRow("both") << true << true;
}

void tst_Form1::onlyResizesWhenNeitherOrBothBoxesAreTicked()
{
    QFETCH(bool, randomFill);
    QFETCH(bool, manualEntry);

    // A letter would be refused if the cells were summed, so the lack of a box below shows that
    // they were not read as numbers.
    typeIntoCell(grid(1), 0, 0, QStringLiteral("a"));
    // Column 1, row 2 is the far corner of the coming 2 x 3 size, so its text must survive the cut
    // from 5 x 5.
    typeIntoCell(grid(2), 1, 2, QStringLiteral("b"));
    enterCounts(QStringLiteral("2"), QStringLiteral("3"));
    tick(randomFill, manualEntry);
    calculate();

    QCOMPARE(boxes_->takeTexts(), QStringList());
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(2, 3));
    QCOMPARE(shown(grid(1)), (Texts{{"a", ""}, {"", ""}, {"", ""}}));
    QCOMPARE(shown(grid(2)), (Texts{{"", ""}, {"", ""}, {"", "b"}}));
    QCOMPARE(shown(grid(3)), (Texts{{"", ""}, {"", ""}, {"", ""}}));
}

void tst_Form1::aCalculationSaysWhatItDid_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("randomFill");
    QTest::addColumn<bool>("manualEntry");
    QTest::addColumn<QString>("heard");
    // The rows also exercise the noun forms: 1 and 21 take столбец, 2 and 3 take столбца, and 5
    // takes строк.
    QTest::newRow("random fill") << "3" << "2" << true << false << "Случайные числа и сумма: 3 столбца, 2 строки";
    QTest::newRow("manual entry") << "1" << "1" << false << true << "Сумма: 1 столбец, 1 строка";
    QTest::newRow("neither box") << "21" << "5" << false << false << "Только размер: 21 столбец, 5 строк";
    QTest::newRow("both boxes") << "2" << "3" << true << true << "Только размер: 2 столбца, 3 строки";
    // A count of zero still shows one column, and what is spoken is the size shown, not the count
    // entered.
    QTest::newRow("no columns to fill") << "0" << "2" << true << false << "Только размер: 1 столбец, 2 строки";
    // An empty text stands for silence: the message box is then the only sign of what happened.
    QTest::newRow("refused count: only the box") << "x" << "2" << true << false << "";
}

// Heard by a screen reader user, who cannot see the grids change.
void tst_Form1::aCalculationSaysWhatItDid()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(bool, randomFill);
    QFETCH(bool, manualEntry);
    QFETCH(QString, heard);
    // Numbers in both first cells let the 1 x 1 manual sum succeed. An empty cell would be refused
    // with a box.
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));
    typeIntoCell(grid(2), 0, 0, QStringLiteral("2"));
    enterCounts(columns, rows);
    tick(randomFill, manualEntry);
    calculate();
    if (heard.isEmpty()) {
        // Silence cannot be awaited by retrying, because the comparison would succeed at once. The
        // pause gives an unwanted announcement time to arrive.
        QTest::qWait(50);
        QCOMPARE(boxes_->takeTexts().size(), 1);
    }
    QTRY_COMPARE(said(), heard);
}

void tst_Form1::countsBelowOneShowOneCellAndFillNothing_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QSize>("gridSize");

    QTest::newRow("no columns") << "0" << "2" << QSize(1, 2);
    QTest::newRow("negative columns") << "-5" << "2" << QSize(1, 2);
    // Each count is raised to one on its own, so the three columns remain when the row count is
    // zero.
    QTest::newRow("no rows") << "3" << "0" << QSize(3, 1);
    // $FFFFFFFF has all 32 bits set and reads as -1, so it falls below one and is not refused for
    // being above 1000.
    QTest::newRow("smallest int both") << "-2147483648" << "$FFFFFFFF" << QSize(1, 1);
}

void tst_Form1::countsBelowOneShowOneCellAndFillNothing()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QSize, gridSize);

    // Both ways of filling run on the same form, the second one on grids already resized by the
    // first.
    for (const bool randomFill : {true, false}) {
        enterCounts(columns, rows);
        tick(randomFill, !randomFill);
        calculate();
        QCOMPARE(boxes_->takeTexts(), QStringList());
        for (int number = 1; number <= 3; ++number) {
            QCOMPARE(size(grid(number)), gridSize);
            // The one cell shown stays empty, because filling goes by the count entered and not by
            // the size on screen. In the manual pass an empty cell that was read would have raised
            // a box.
            QCOMPARE(grid(number)->Cells(0, 0), QString());
        }
    }
}

void tst_Form1::refusedColumnCountLeavesTheGridsUntouched_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << "'' is not a valid integer value.";
    QTest::newRow("not a number") << "три" << QStringLiteral("'три' is not a valid integer value.");
    // The smallest count above the limit. Exactly 1000 is accepted, as
    // countsAboveTenAreFilledInFull() checks.
    QTest::newRow("above 1000") << "1001" << QStringLiteral("Количество столбцов не может быть больше 1000.");
    // This is a valid integer, so the message is the one about the limit and not the one about
    // conversion.
    QTest::newRow("largest int") << "2147483647" << QStringLiteral("Количество столбцов не может быть больше 1000.");
}

void tst_Form1::refusedColumnCountLeavesTheGridsUntouched()
{
    QFETCH(QString, columns);
    QFETCH(QString, message);

    // A mark in the last cell of the opening size, which would be lost if the grids shrank to the
    // two rows entered.
    typeIntoCell(grid(1), 4, 4, QStringLiteral("9"));
    enterCounts(columns, QStringLiteral("2"));
    tick(true, false);
    calculate();

    QCOMPARE(boxes_->takeTexts(), QStringList{message});
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(5, 5));
    QCOMPARE(grid(1)->Cells(4, 4), QStringLiteral("9"));
    // Random fill is ticked, so an empty first cell shows that the calculation ended before any
    // digit was written.
    QCOMPARE(grid(1)->Cells(0, 0), QString());
}

void tst_Form1::refusedRowCountKeepsTheNewColumnCounts_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << "'' is not a valid integer value.";
    QTest::newRow("sign alone") << "-" << "'-' is not a valid integer value.";
    QTest::newRow("above 1000") << "1001" << QStringLiteral("Количество строк не может быть больше 1000.");
}

void tst_Form1::refusedRowCountKeepsTheNewColumnCounts()
{
    QFETCH(QString, rows);
    QFETCH(QString, message);

    // The column count is good and only the row count is bad, so the calculation stops between the
    // two.
    enterCounts(QStringLiteral("3"), rows);
    tick(true, false);
    calculate();

    QCOMPARE(boxes_->takeTexts(), QStringList{message});
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(3, 5));
    QCOMPARE(grid(1)->Cells(0, 0), QString());
}

void tst_Form1::countsAboveTenAreFilledInFull_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("just past ten") << 11 << 12;
    // The limit itself, which makes a million cells in each grid.
    QTest::newRow("largest allowed") << 1000 << 1000;
}

void tst_Form1::countsAboveTenAreFilledInFull()
{
    QFETCH(int, columns);
    QFETCH(int, rows);

    enterCounts(QString::number(columns), QString::number(rows));
    tick(true, false);
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList());
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(size(grid(number)), QSize(columns, rows));
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < rows; ++row) {
            const int first = grid(1)->Cells(column, row).toInt();
            const int second = grid(2)->Cells(column, row).toInt();
            // Compared by hand so that a failure can name the cell, which two differing texts
            // alone would not tell.
            if (grid(3)->Cells(column, row) != QString::number(first + second))
                QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(column).arg(row)));
        }
    }

    // The sums just written now feed a manual sum over the whole matrix.
    tick(false, true);
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(grid(3)->Cells(columns - 1, rows - 1),
             QString::number(grid(1)->Cells(columns - 1, rows - 1).toInt()
                             + grid(2)->Cells(columns - 1, rows - 1).toInt()));
}

void tst_Form1::nextClickAfterAnErrorRunsAfresh()
{
    enterCounts(QString(), QStringLiteral("2"));
    tick(true, false);
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList{"'' is not a valid integer value."});
    // The form must be the active window again before the next input, and activation may take a
    // few turns of the event loop after a box closes.
    QTRY_COMPARE(QApplication::activeWindow(), form_.get());

    // Only the column count is corrected. The row count of 2 and the ticked box remain from the
    // first attempt, hence the 2 x 2 grids below.
    setText(control<TEdit>("Edit1"), QStringLiteral("2"));
    calculate();
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(size(grid(3)), QSize(2, 2));
    QVERIFY(!grid(3)->Cells(1, 1).isEmpty());
}

// Ctrl+Enter while a cell is still being typed: the cell counts.
void tst_Form1::ctrlEnterCommitsTheCellBeingTypedAndCalculates()
{
    typeIntoCell(grid(2), 0, 0, QStringLiteral("5"));
    enterCounts(QStringLiteral("1"), QStringLiteral("1"));
    tick(false, true);
    // This 1 is stored in the cell and then typed over. A calculation that missed the open editor
    // would give 1 + 5 = 6 and not 40 + 5 = 45.
    typeIntoCell(grid(1), 0, 0, QStringLiteral("1"));
    grid(1)->FocusCell(0, 0);
    typeKeys(nullptr, QStringLiteral("40"));
    QVERIFY(QApplication::focusWidget() != grid(1)); // the cell editor
    // The key goes to the editor, which has the focus. It has to store the text and start the
    // calculation in one press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);

    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(grid(1)->Cells(0, 0), QStringLiteral("40"));
    QCOMPARE(grid(3)->Cells(0, 0), QStringLiteral("45"));
    QCOMPARE(QApplication::focusWidget(), grid(1));
}

// A screen reader or voice control presses the button without taking the
// keyboard from the cell editor: what is typed is kept first, as a step of its
// own, and Расчет reads it.
void tst_Form1::anAccessiblePressKeepsTheCellBeingTypedAsAStepOfItsOwn()
{
    enterCounts(QStringLiteral("1"), QStringLiteral("2"));
    tick(false, true);
    typeMatrix(grid(1), {{QStringLiteral("1")}, {QStringLiteral("2")}});
    typeMatrix(grid(2), {{QStringLiteral("10")}, {QStringLiteral("20")}});
    // This run leaves 11 and 22 in the sum grid, the older values that undo has to bring back.
    calculate();
    // The x in row 1 makes the next calculation stop after row 0, so that run changes just one
    // sum.
    typeIntoCell(grid(1), 0, 1, QStringLiteral("x"));
    grid(1)->FocusCell(0, 0);
    typeKeys(nullptr, QStringLiteral("9"));
    QVERIFY(QApplication::focusWidget() != grid(1)); // the cell editor

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(control<TButton>("Button1"));
    QVERIFY(button != nullptr && button->actionInterface() != nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QTRY_VERIFY(!boxes_->boxes().isEmpty()); // the press comes a moment later, as seen
    QCOMPARE(boxes_->takeTexts(), QStringList{"'x' is not a valid integer value."});
    QCOMPARE(grid(1)->Cells(0, 0), QStringLiteral("9"));
    // 9 + 10: the text from the editor was read, although the run ended at the x one row further
    // down.
    QCOMPARE(grid(3)->Cells(0, 0), QStringLiteral("19"));
    // Undo takes back Расчет alone; the typed 9 is the step before it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    // Back to 1 + 10 from the first run, which no longer matches the 9 beside it.
    QCOMPARE(grid(3)->Cells(0, 0), QStringLiteral("11"));
    QCOMPARE(grid(1)->Cells(0, 0), QStringLiteral("9"));
}

void tst_Form1::enterInACountFieldCalculates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter in the column count") << "Edit1" << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Qt gives the keypad's Enter a key code of its own, apart from Return, so both have to be
    // handled.
    QTest::newRow("keypad Enter in the row count") << "Edit2" << int(Qt::Key_Enter)
                                                   << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Ctrl+Enter in the row count") << "Edit2" << int(Qt::Key_Return)
                                                 << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void tst_Form1::enterInACountFieldCalculates()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    enterCounts(QStringLiteral("3"), QStringLiteral("2"));
    tick(true, false);
    // No button is pressed and calculate() is not called, so the filled 3 x 2 grids can come only
    // from this key.
    QTest::keyClick(control<TEdit>(qPrintable(field)), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(size(grid(3)), QSize(3, 2));
    QVERIFY(!grid(3)->Cells(2, 1).isEmpty());
}

void tst_Form1::refusedCellIsShownWithTheKeyboardInItAfterTheBox_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("place");
    // Users count from one, so the cell at column 25, row 33 is announced as row 34, column 26.
    QTest::newRow("first grid, a word") << 1 << "abc" << "Первое слагаемое, строка 34, столбец 26: abc";
    // An empty cell has its own wording, since there is no text to put after a colon.
    QTest::newRow("second grid, emptied") << 2 << "" << "Второе слагаемое, строка 34, столбец 26, пустая ячейка";
}

// Far down a big matrix, so that the cell must be scrolled to.
void tst_Form1::refusedCellIsShownWithTheKeyboardInItAfterTheBox()
{
    QFETCH(int, number);
    QFETCH(QString, typed);
    QFETCH(QString, place);
    enterCounts(QStringLiteral("30"), QStringLiteral("40"));
    tick(true, false);
    calculate();
    // The rest of the matrix holds random digits, so this is the only cell that can be refused.
    typeIntoCell(grid(number), 25, 33, typed);
    // Typing brought the cell into view. Going back to the top leaves it to the refusal to scroll
    // down there again.
    grid(1)->scrollToTop();
    tick(false, true);
    calculate();

    // The box says where the cell is to whoever cannot see it, and the grid
    // says it again once the keyboard is back in it.
    QCOMPARE(boxes_->boxes().size(), 1);
    // Read before takeTexts(), which empties the catcher.
    QCOMPARE(boxes_->boxes().constFirst().description, place);
    QCOMPARE(boxes_->takeTexts(), QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(typed)});
    QTRY_COMPARE(QApplication::focusWidget(), grid(number));
    QTRY_COMPARE(saidBy(grid(number)), place);
    // The model takes the row first, so column 25, row 33 becomes index(33, 25).
    const QModelIndex cell = grid(number)->model()->index(33, 25);
    QCOMPARE(grid(number)->currentIndex(), cell);
    // The cell has to be at least partly in view. Being current alone would not prove that the
    // grid scrolled to it.
    QVERIFY(grid(number)->viewport()->rect().intersects(grid(number)->visualRect(cell)));
    // The correction goes straight into that cell.
    typeKeys(nullptr, QStringLiteral("7"));
    // Stores the 7 and calculates again. With the one bad cell mended, no box may appear.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(boxes_->takeTexts(), QStringList());
    QCOMPARE(grid(number)->Cells(25, 33), QStringLiteral("7"));
}

void tst_Form1::refusedCountIsSelectedWithTheKeyboardInItAfterTheBox_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("place");
    // The expected description is the caption of the prompt beside the field, so it tells the user
    // which of the two counts was refused.
    QTest::newRow("column count not a number") << "x" << "2" << "Edit1" << "Введите количество столбцов";
    QTest::newRow("column count above 1000") << "1001" << "2" << "Edit1" << "Введите количество столбцов";
    // The digit alone would be valid. It is the blanks around it that make this count a refused
    // one.
    QTest::newRow("row count not a number") << "2" << " 2 " << "Edit2" << "Введите количество строк";
}

void tst_Form1::refusedCountIsSelectedWithTheKeyboardInItAfterTheBox()
{
    QFETCH(QString, columns);
    QFETCH(QString, rows);
    QFETCH(QString, field);
    QFETCH(QString, place);
    enterCounts(columns, rows);
    // The focus starts somewhere else, so finding it in the count field afterwards is the work of
    // the refusal.
    grid(1)->setFocus();
    calculate();

    QCOMPARE(boxes_->boxes().size(), 1);
    QCOMPARE(boxes_->boxes().constFirst().description, place);
    QCOMPARE(boxes_->takeTexts().size(), 1);
    auto *edit = control<TEdit>(qPrintable(field));
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // With the whole text selected, the next key typed replaces the refused count.
    QCOMPARE(edit->selectedText(), edit->text());
}

void tst_Form1::gridsScrollTogether()
{
    // Far more cells than the grids can show, so both scroll bars have room to move. Neither box
    // is ticked, so this only resizes.
    enterCounts(QStringLiteral("60"), QStringLiteral("80"));
    calculate();
    QCoreApplication::processEvents(); // the grids lay out their new size

    // By the scroll bar in one grid, then by the keyboard in another.
    grid(2)->verticalScrollBar()->setValue(30);
    grid(2)->horizontalScrollBar()->setValue(20);
    // The cell under the viewport's top left pixel tells how far a grid has scrolled: column 20
    // and row 30, the very values set on the bars.
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(QPoint(grid(number)->columnAt(0), grid(number)->rowAt(0)), QPoint(20, 30));
    grid(3)->setFocus();
    // The current cell is placed at the top left of the view, so that a page down starts from what
    // is visible.
    grid(3)->setCurrentIndex(grid(3)->model()->index(30, 20));
    QTest::keyClick(grid(3), Qt::Key_PageDown);
    // The length of a page depends on the height of the view, so only the direction is fixed here.
    // The other two grids are then compared with the row the third one reached.
    QVERIFY(grid(3)->rowAt(0) > 30);
    for (int number = 1; number <= 2; ++number)
        QCOMPARE(QPoint(grid(number)->columnAt(0), grid(number)->rowAt(0)), QPoint(20, grid(3)->rowAt(0)));
}

// In the designed face a column shows "-2147483648" cut short.
void tst_Form1::theSmallestNumberShowsWholeInItsTooltip()
{
    typeIntoCell(grid(1), 0, 0, QStringLiteral("-2147483648"));
    const QPoint at = grid(1)->visualRect(grid(1)->model()->index(0, 0)).center();
    // The event carries the same point twice, within the viewport and on the screen. Sending it
    // directly avoids hovering and waiting for the tooltip delay.
    QHelpEvent event(QEvent::ToolTip, at, grid(1)->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid(1)->viewport(), &event);
    // The tooltip counts rows and columns from one, so cell 0, 0 is named as row 1, column 1.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Строка 1, столбец 1: -2147483648"));
    // A tooltip is shared by the whole application, so it is taken down here and does not outlast
    // the form.
    QToolTip::hideText();
}

APPLICATION_TEST_MAIN(tst_Form1)

#include "tst_form1.moc"
