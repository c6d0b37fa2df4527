#include "Accessible.h"
#include "VirtualDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace {

constexpr int Timeout = 10000;

const QString FirstGrid = QStringLiteral("Первое слагаемое");
const QString SecondGrid = QStringLiteral("Второе слагаемое");
const QString SumGrid = QStringLiteral("Сумма");
const QString Calculate = QStringLiteral("Расчет");
const QString ColumnPrompt = QStringLiteral("Введите количество столбцов");
const QString RowPrompt = QStringLiteral("Введите количество строк");
const QString RandomFill = QStringLiteral("Случайный ввод чисел");
const QString ManualEntry = QStringLiteral("Ввод чисел вручную");
// What a screen reader hears of an empty cell.
const QString Empty = QStringLiteral("пусто");
// What a screen reader hears of a sum that no longer adds up its addends.
const QString Stale = QStringLiteral("Сумма устарела: нажмите Расчет");

using Texts = QList<QStringList>;

// One form of a copy another program offers, handed over `late` seconds late.
struct Offer
{
    QString type;
    QByteArray bytes;
    double late = 0;
};

} // namespace

// The built program, started as a user starts it.
class Program
{
public:
    explicit Program(const VirtualDesktop &desktop)
        : desktop_(desktop)
    {
    }
    ~Program() { VirtualDesktop::end(process_); }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Empty on success, else what failed.
    [[nodiscard]] QString start(const QProcessEnvironment &extra = {})
    {
        desktop_.launch(process_, QStringLiteral(MATRIX_SUM_EXECUTABLE), {}, extra);
        if (!process_.waitForStarted(Timeout))
            return QStringLiteral("the program did not start");
        const QString pid = QString::number(process_.processId());
        window_ = desktop_.xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), pid, QStringLiteral("--name"), QStringLiteral("^Form1$")})
                      .section(u'\n', 0, 0);
        if (window_.isEmpty())
            return QStringLiteral("no window appeared");
        for (int i = 0; i < 100 && application_.isNull(); ++i) {
            application_ = Accessible::application(process_.processId());
            if (application_.isNull())
                QTest::qWait(100);
        }
        if (application_.isNull())
            return QStringLiteral("the program is not on the accessibility bus");
        return {};
    }

    [[nodiscard]] QProcess &process() { return process_; }
    [[nodiscard]] const QString &window() const { return window_; }
    [[nodiscard]] const Accessible &application() const { return application_; }
    [[nodiscard]] Accessible form() const { return application_.findByRoleAndName(QStringLiteral("frame"), QStringLiteral("Form1")); }

private:
    const VirtualDesktop &desktop_;
    QProcess process_;
    QString window_;
    Accessible application_;
};

class tst_RealWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controlsAreAnnouncedByTheirNames();
    void tabVisitsTheControlsInDesignedOrder();
    void typicalClickFillsThreeByTwoWithDigitsAndSums();
    void wholeJobByKeyboardReadThroughTheScreenReader();
    void aBlockFromAnotherProgramIsPastedAsItWasCopied_data();
    void aBlockFromAnotherProgramIsPastedAsItWasCopied();
    void aTableFromABrowserOrSpreadsheetIsPastedAsShown_data();
    void aTableFromABrowserOrSpreadsheetIsPastedAsShown();
    void aSpreadsheetsCopyLandsAsTheUserSawIt();
    void aTableAnsweredLateIsWaitedForWhileTheWindowAnswers();
    void anOwnerThatStaysSilentIsGivenUpWithAMessage();
    void escapeCallsOffAPasteStillArriving();
    void closingTheWindowEndsTheProgramWithExitCodeZero();
    void doubleScaleDoublesTheWindowAndKeepsTheLayout();

private:
    [[nodiscard]] Accessible control(const QString &role, const QString &name) const;
    [[nodiscard]] Accessible grid(const QString &name) const { return control(QStringLiteral("table"), name); }
    [[nodiscard]] QString focusedControl() const;
    void refuseACountByKeyboard() const;
    void undoAndRedoACalculationByKeyboard() const;
    // Waits until the window has shown a notification with this text.
    [[nodiscard]] bool heard(const QString &sentence) const;
    // What a screen reader is told of the sum grid, then of each sum in its first row.
    [[nodiscard]] QStringList sumDescriptions() const;
    [[nodiscard]] QString focusedName() const;
    [[nodiscard]] Accessible alert() const;
    // The bar of a paste's progress box, while one shows.
    [[nodiscard]] Accessible progressBar() const;
    void keys(const QStringList &keys) const;
    void type(const QString &text) const;
    void click(const Accessible &target) const;
    // Another program owns the clipboard with these forms of one copy, until it is taken.
    [[nodiscard]] bool own(QProcess &owner, const QTemporaryDir &folder, const QList<Offer> &offers) const;
    [[nodiscard]] static QString artifact(const QString &name);

    std::unique_ptr<VirtualDesktop> desktop_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<ScreenReaderEvents> events_;
};

void tst_RealWindow::initTestCase()
{
    desktop_ = std::make_unique<VirtualDesktop>();
    const QString failure = desktop_->start(QSize(2000, 1500));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDir().mkpath(QStringLiteral(ARTIFACTS_DIR));
    events_ = std::make_unique<ScreenReaderEvents>();
}

void tst_RealWindow::init()
{
    program_ = std::make_unique<Program>(*desktop_);
    const QString failure = program_->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // With no window manager nothing focuses a new window; a user's click would.
    desktop_->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), program_->window()});
}

void tst_RealWindow::cleanup()
{
    program_.reset();
}

Accessible tst_RealWindow::control(const QString &role, const QString &name) const
{
    return program_->form().findByRoleAndName(role, name);
}

// The name of the control that has the keyboard; for a grid, whose current
// cell may hold the focus, the grid's name. A container of the focused
// control may say it is focused too: the innermost one counts.
QString tst_RealWindow::focusedControl() const
{
    const auto isFocused = [](const Accessible &a) { return a.has(Accessible::State::Focused); };
    Accessible focused = program_->application().find(isFocused);
    if (focused.isNull())
        return {};
    for (Accessible inner = focused; !inner.isNull();) {
        focused = inner;
        inner = {};
        if (focused.role() != QLatin1String("table")) {
            for (const Accessible &child : focused.children()) {
                if (isFocused(child)) {
                    inner = child;
                    break;
                }
            }
        }
    }
    const Accessible table = focused.role() == QLatin1String("table cell") ? focused.parent() : focused;
    return table.name();
}

QStringList tst_RealWindow::sumDescriptions() const
{
    const Accessible sums = grid(SumGrid);
    QStringList told{sums.description()};
    for (int column = 0; column < sums.columnCount(); ++column)
        told << sums.cellAt(0, column).description();
    return told;
}

// The name of whatever gained the keyboard last, such as a cell's editor,
// which is no child of its grid: a screen reader hears of it by its focus event.
QString tst_RealWindow::focusedName() const
{
    return events_->focused().name();
}

bool tst_RealWindow::heard(const QString &sentence) const
{
    QStringList notifications;
    const bool said = QTest::qWaitFor([&] {
        notifications << events_->takeNotifications();
        return notifications.contains(sentence);
    }, Timeout);
    if (!said)
        qWarning() << "heard" << notifications << "but not" << sentence;
    return said;
}

Accessible tst_RealWindow::progressBar() const
{
    return program_->application().find([](const Accessible &a) { return a.role() == QLatin1String("progress bar"); });
}

Accessible tst_RealWindow::alert() const
{
    return program_->application().find([](const Accessible &a) { return a.role() == QLatin1String("alert"); });
}

bool tst_RealWindow::own(QProcess &owner, const QTemporaryDir &folder, const QList<Offer> &offers) const
{
    QStringList arguments;
    for (const Offer &offer : offers) {
        QFile file(folder.filePath(QString::number(arguments.size())));
        if (!file.open(QIODevice::WriteOnly) || file.write(offer.bytes) != offer.bytes.size())
            return false;
        arguments << offer.type + u'=' + file.fileName() + (offer.late > 0 ? u'@' + QString::number(offer.late) : QString());
    }
    desktop_->launch(owner, QStringLiteral(CLIPBOARD_OWNER_EXECUTABLE), arguments);
    return owner.waitForReadyRead(Timeout) && owner.readAll().trimmed() == "owned";
}

void tst_RealWindow::keys(const QStringList &keys) const
{
    desktop_->xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys);
}

void tst_RealWindow::type(const QString &text) const
{
    desktop_->xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("--"), text});
}

void tst_RealWindow::click(const Accessible &target) const
{
    const QPoint centre = target.extents().center();
    desktop_->xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

QString tst_RealWindow::artifact(const QString &name)
{
    return QStringLiteral(ARTIFACTS_DIR "/") + name;
}

void tst_RealWindow::aBlockFromAnotherProgramIsPastedAsItWasCopied_data()
{
    QTest::addColumn<QString>("offeredAs");
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QStringList>("firstRow");
    // Offered as UTF-8 text by its X11 name, as simple programs do, or by its
    // MIME type, as spreadsheets do, which is read as it came when ASCII.
    const QByteArray numbers("1\t-20\t300\n4\t5\t6\n");
    const QByteArray cyrillic = QStringLiteral("пять\tшесть\t7\n").toUtf8();
    const QByteArray quoted("\"a\tb\"\t2\t3\n");
    for (const QString &offeredAs : {QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8")}) {
        QTest::addRow("numbers, %s", qPrintable(offeredAs)) << offeredAs << numbers << QStringList{"1", "-20", "300"};
        QTest::addRow("words in Cyrillic, %s", qPrintable(offeredAs))
            << offeredAs << cyrillic << QStringList{QStringLiteral("пять"), QStringLiteral("шесть"), "7"};
        QTest::addRow("a quoted tab, %s", qPrintable(offeredAs)) << offeredAs << quoted << QStringList{"a\tb", "2", "3"};
    }
}

// The clipboard owned by another program, as when a user copies from a
// spreadsheet; xclip serves it until the window has taken it.
void tst_RealWindow::aBlockFromAnotherProgramIsPastedAsItWasCopied()
{
    QFETCH(QString, offeredAs);
    QFETCH(QByteArray, copied);
    QFETCH(QStringList, firstRow);
    QProcess xclip;
    xclip.setProcessEnvironment(desktop_->environment());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                          offeredAs, QStringLiteral("-i")});
    xclip.write(copied);
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(Timeout));
    QCOMPARE(xclip.exitCode(), 0);

    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    keys({QStringLiteral("ctrl+v")});
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(0, 2).name(), firstRow.at(2), Timeout);
    for (int column = 0; column < firstRow.size(); ++column)
        QCOMPARE(first.cellAt(0, column).name(), firstRow.at(column));
}

void tst_RealWindow::aTableFromABrowserOrSpreadsheetIsPastedAsShown_data()
{
    QTest::addColumn<QByteArray>("html"); // none where only text is offered
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("rows"); // the first three cells of the first two rows
    const QString empty = QStringLiteral("пусто");
    // As chromium offers a page's table: its text drops the merged cell.
    QTest::newRow("a page table with a merged cell")
        << QByteArray("<table><tr><td colspan=2>10</td><td>3</td></tr><tr><td>4</td><td>5</td><td>1&#8239;234</td></tr></table>")
        << QStringLiteral("10\t3\n4\t5\t1\u202F234\n").toUtf8() << QList<QStringList>{{"10", empty, "3"}, {"4", "5", "1234"}};
    QTest::newRow("a page's numbers as displayed")
        << QByteArray("<table><tr><td>&minus;5</td><td>1&#8239;234</td><td> 7 </td></tr></table>")
        << QStringLiteral("\u22125\t1\u202F234\t7\n").toUtf8()
        << QList<QStringList>{{"-5", "1234", "7"}, {empty, empty, empty}};
    // Larger than one piece of an X answer: it comes in several.
    QTest::newRow("a table handed over in pieces")
        << "<!--" + QByteArray(400000, 'x') + "--><table><tr><td></td><td>2</td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>"
        << QByteArray("2\t3\n4\t5\t6\n") << QList<QStringList>{{empty, "2", "3"}, {"4", "5", "6"}};
    // A large page's table is read as a small one is.
    QTest::newRow("a large page's table")
        << "<!--" + QByteArray(2'000'000, 'x') + "--><table><tr><td></td><td>2</td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>"
        << QByteArray("2\t3\n4\t5\t6\n") << QList<QStringList>{{empty, "2", "3"}, {"4", "5", "6"}};
    // As a Russian-locale spreadsheet copies a column of fractions.
    QTest::newRow("decimal commas") << QByteArray() << QByteArray("1,5\n2,5\n")
                                    << QList<QStringList>{{"1,5", empty, empty}, {"2,5", empty, empty}};
}

// Another program owns the clipboard and offers HTML and text together, as
// browsers and spreadsheets do; the window takes the form that keeps the layout.
void tst_RealWindow::aTableFromABrowserOrSpreadsheetIsPastedAsShown()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, rows);
    QTemporaryDir folder;
    QList<Offer> offers;
    for (const auto &[format, bytes] : {std::pair{QStringLiteral("text/html"), html},
                                      std::pair{QStringLiteral("text/plain;charset=utf-8"), text},
                                      std::pair{QStringLiteral("text/plain"), text}}) {
        if (!bytes.isEmpty())
            offers.append({format, bytes});
    }
    QProcess owner;
    QVERIFY(own(owner, folder, offers));

    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    keys({QStringLiteral("ctrl+v")});
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(1, 2).name(), rows.at(1).at(2), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(0, 0).name(), rows.at(0).at(0), Timeout);
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows.at(row).size(); ++column)
            QCOMPARE(first.cellAt(row, column).name(), rows.at(row).at(column));
    VirtualDesktop::end(owner);
}

// Calc's copy of a sheet with a hidden row and column, a merge, a rounded
// and a red number, through the real clipboard: its own package is read,
// and the user hears what was left out.
void tst_RealWindow::aSpreadsheetsCopyLandsAsTheUserSawIt()
{
    const auto captured = [](const char *suffix) {
        QFile file(QStringLiteral(CLIPBOARD_CAPTURES "/calc-mixed.") + QLatin1StringView(suffix));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTemporaryDir folder;
    QProcess owner;
    QVERIFY(own(owner, folder,
                {{QStringLiteral(R"x(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)")x"),
                  captured("package")},
                 {QStringLiteral("text/html"), captured("html")},
                 {QStringLiteral("text/plain;charset=utf-8"), captured("txt")}}));
    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    keys({QStringLiteral("ctrl+v")});
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(3, 4).name(), QStringLiteral("6006"), Timeout);
    QVERIFY(heard(QStringLiteral("Первое слагаемое: вставлено, строки 1–4, столбцы 1–5; скрытые строки не вставлены: "
                                 "2, скрытые столбцы не вставлены: 1")));
    const QList<QStringList> landed{{"1001", "1002", "1004", "1005", "1006"},
                                    {"3001", "3002", "3004", "3005", "3006"},
                                    // With the decimal point of the locale the program runs in, C here.
                                    {"2.5", "5002", "5004", Empty, "5006"},
                                    {"6001", "-7", Empty, Empty, "6006"}};
    for (int row = 0; row < landed.size(); ++row)
        for (int column = 0; column < landed.at(row).size(); ++column)
            QCOMPARE(first.cellAt(row, column).name(), landed.at(row).at(column));
    VirtualDesktop::end(owner);
}

// A program that makes its table slowly is waited for, as the table holds
// the cells as it shows them; meanwhile the window paints, shows how far the
// paste is, and keeps the keys for afterwards.
void tst_RealWindow::aTableAnsweredLateIsWaitedForWhileTheWindowAnswers()
{
    const QByteArray text("2\t3\n4\t\t6\n");
    const QByteArray html("<table><tr><td></td><td>2</td><td>3</td></tr><tr><td>4</td><td></td><td>6</td></tr></table>");
    QTemporaryDir folder;
    QProcess owner;
    QVERIFY(own(owner, folder, {{QStringLiteral("text/html"), html, 2.5}, {QStringLiteral("text/plain;charset=utf-8"), text},
                                {QStringLiteral("text/plain"), text}}));
    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    // Copied back at once: the copy waits for the paste.
    keys({QStringLiteral("ctrl+v"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
    QTRY_VERIFY_WITH_TIMEOUT(!progressBar().isNull(), 2000);
    // As the table lays it out: its first cell empty, where the text has 2.
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(1, 2).name(), QStringLiteral("6"), Timeout);
    QCOMPARE(first.cellAt(0, 0).name(), Empty);
    QCOMPARE(first.cellAt(0, 1).name(), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(progressBar().isNull(), Timeout);
    QVERIFY(alert().isNull());
    QProcess xclip;
    xclip.setProcessEnvironment(desktop_->environment());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    QVERIFY(xclip.waitForFinished(Timeout));
    // The whole 5 x 5 grid, the table at its top left.
    QVERIFY(xclip.readAllStandardOutput().startsWith("\t2\t3\t\t\n4\t\t6\t\t\n"));
    VirtualDesktop::end(owner);
}

// An owner that never answers is given up on after five seconds, saying
// what did not come, and never stands for the text beside it; the next
// paste, from another program, does not wait on its late answer.
void tst_RealWindow::anOwnerThatStaysSilentIsGivenUpWithAMessage()
{
    const QByteArray text("2\t3\n");
    const QByteArray html("<table><tr><td>2</td><td>3</td></tr></table>");
    QTemporaryDir folder;
    QProcess owner;
    QVERIFY(own(owner, folder, {{QStringLiteral("text/html"), html, 9}, {QStringLiteral("text/plain;charset=utf-8"), text},
                                {QStringLiteral("text/plain"), text}}));
    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    QElapsedTimer clock;
    clock.start();
    keys({QStringLiteral("ctrl+v")});
    QTRY_VERIFY_WITH_TIMEOUT(!alert().isNull(), 8000);
    QVERIFY2(clock.elapsed() >= 4500 && clock.elapsed() < 7500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(alert().find([](const Accessible &a) { return a.role() == QLatin1String("label"); }).name().contains(
        QStringLiteral("таблица HTML")));
    keys({QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(alert().isNull(), Timeout);
    QCOMPARE(first.cellAt(0, 0).name(), Empty);

    QProcess xclip;
    xclip.setProcessEnvironment(desktop_->environment());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write("7\t8\n");
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(Timeout));
    click(first.cellAt(0, 0));
    clock.restart();
    keys({QStringLiteral("ctrl+v")});
    QTRY_COMPARE_WITH_TIMEOUT(first.cellAt(0, 1).name(), QStringLiteral("8"), 2000);
    QCOMPARE(first.cellAt(0, 0).name(), QStringLiteral("7"));
    VirtualDesktop::end(owner);
}

// Escape calls off a paste that is still coming: nothing lands, no box.
void tst_RealWindow::escapeCallsOffAPasteStillArriving()
{
    const QByteArray text("2\t3\n");
    QTemporaryDir folder;
    QProcess owner;
    QVERIFY(own(owner, folder, {{QStringLiteral("text/html"), "<table><tr><td>2</td></tr></table>", 9},
                                {QStringLiteral("text/plain;charset=utf-8"), text}}));
    const Accessible first = grid(FirstGrid);
    click(first.cellAt(0, 0));
    keys({QStringLiteral("ctrl+v")});
    QTRY_VERIFY_WITH_TIMEOUT(!progressBar().isNull(), 2000);
    keys({QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(progressBar().isNull(), 2000);
    QTest::qWait(500);
    QVERIFY(alert().isNull());
    QCOMPARE(first.cellAt(0, 0).name(), Empty);
    VirtualDesktop::end(owner);
}

void tst_RealWindow::controlsAreAnnouncedByTheirNames()
{
    const Accessible form = program_->form();
    QVERIFY(!form.isNull());
    QList<QPair<QString, QString>> announced;
    for (const Accessible &child : form.children())
        announced << qMakePair(child.role(), child.name());
    const QList<QPair<QString, QString>> expected{
        {"table", FirstGrid},       {"table", SecondGrid},     {"table", SumGrid},
        {"label", "+"},             {"push button", Calculate}, {"text", ColumnPrompt},
        {"text", RowPrompt},        {"label", ColumnPrompt},   {"label", RowPrompt},
        {"check box", RandomFill},  {"check box", ManualEntry},
    };
    QCOMPARE(announced, expected);

    for (const QString &prompt : {ColumnPrompt, RowPrompt}) {
        const QList<Accessible> labels = control(QStringLiteral("text"), prompt).labelledBy();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.constFirst().role(), QStringLiteral("label"));
        QCOMPARE(labels.constFirst().name(), prompt);
    }
}

void tst_RealWindow::tabVisitsTheControlsInDesignedOrder()
{
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
    const QStringList order{SecondGrid, SumGrid,    Calculate,   ColumnPrompt,
                            RowPrompt,  RandomFill, ManualEntry, FirstGrid};
    for (const QString &next : order) {
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), next, Timeout);
    }
    keys({QStringLiteral("shift+Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), ManualEntry, Timeout);
}

void tst_RealWindow::typicalClickFillsThreeByTwoWithDigitsAndSums()
{
    click(control(QStringLiteral("text"), ColumnPrompt));
    type(QStringLiteral("3"));
    click(control(QStringLiteral("text"), RowPrompt));
    type(QStringLiteral("2"));
    click(control(QStringLiteral("check box"), RandomFill));
    QTRY_VERIFY_WITH_TIMEOUT(control(QStringLiteral("check box"), RandomFill).has(Accessible::State::Checked), Timeout);
    click(control(QStringLiteral("push button"), Calculate));

    QTRY_COMPARE_WITH_TIMEOUT(grid(SumGrid).rowCount(), 2, Timeout);
    const QRegularExpression digit(QStringLiteral("^[0-9]$"));
    for (const QString &name : {FirstGrid, SecondGrid, SumGrid}) {
        QCOMPARE(grid(name).rowCount(), 2);
        QCOMPARE(grid(name).columnCount(), 3);
    }
    const Texts first = grid(FirstGrid).cells();
    const Texts second = grid(SecondGrid).cells();
    const Texts sum = grid(SumGrid).cells();
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            QVERIFY2(digit.match(first[row][column]).hasMatch(), qPrintable(first[row][column]));
            QVERIFY2(digit.match(second[row][column]).hasMatch(), qPrintable(second[row][column]));
            QCOMPARE(sum[row][column], QString::number(first[row][column].toInt() + second[row][column].toInt()));
        }
    }
    QVERIFY(alert().isNull());
    QVERIFY(desktop_->screenshot(program_->window(), artifact(QStringLiteral("window.png"))));
}

// Counts, mode, "Расчет", every sum, then a refused cell: its box read and
// closed, the cell shown, corrected and summed - all with the keyboard alone,
// typed as in a spreadsheet, where an arrow key commits a cell and moves on.
void tst_RealWindow::wholeJobByKeyboardReadThroughTheScreenReader()
{
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
    type(QStringLiteral("2147483647"));
    // The cell being typed into says which it is.
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(), QStringLiteral("Первое слагаемое, строка 1, столбец 1"), Timeout);
    keys({QStringLiteral("Right")});
    type(QStringLiteral("1"));
    keys({QStringLiteral("Tab")});
    type(QStringLiteral("1"));
    keys({QStringLiteral("Right")});
    type(QStringLiteral("-5"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), ColumnPrompt, Timeout);
    type(QStringLiteral("2"));
    keys({QStringLiteral("Tab")});
    type(QStringLiteral("1"));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    QTRY_VERIFY_WITH_TIMEOUT(control(QStringLiteral("check box"), ManualEntry).has(Accessible::State::Checked), Timeout);
    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
          QStringLiteral("shift+Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), Calculate, Timeout);
    keys({QStringLiteral("space")});

    QTRY_COMPARE_WITH_TIMEOUT(grid(SumGrid).cells(), (Texts{{"2147483648", "-4"}}), Timeout);
    QCOMPARE(grid(FirstGrid).cells(), (Texts{{"2147483647", "1"}}));
    QCOMPARE(grid(SecondGrid).cells(), (Texts{{"1", "-5"}}));
    // A cell is announced with its column and row, though the headers are hidden.
    QCOMPARE(grid(SumGrid).header(Qt::Horizontal, 1), QStringLiteral("Столбец 2"));
    QCOMPARE(grid(SumGrid).header(Qt::Vertical, 0), QStringLiteral("Строка 1"));

    // Back to the first grid, whose current cell is still the second one.
    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
    type(QStringLiteral("7 "));
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), Calculate, Timeout);
    // Its sum no longer holds, and a screen reader is told so, of the grid and of the cell.
    QTRY_COMPARE_WITH_TIMEOUT(sumDescriptions(), (QStringList{Stale, QString(), Stale}), Timeout);
    keys({QStringLiteral("Return")});

    QTRY_VERIFY_WITH_TIMEOUT(!alert().isNull(), Timeout);
    const Accessible box = alert();
    QCOMPARE(box.name(), QStringLiteral("matrix-sum"));
    const Accessible message = box.find([](const Accessible &a) { return a.role() == QLatin1String("label"); });
    QCOMPARE(message.name(), QStringLiteral("'7 ' is not a valid integer value."));
    // Read with the box: where the refused number is.
    const QString place = QStringLiteral("Первое слагаемое, строка 1, столбец 2: 7 ");
    QCOMPARE(box.description(), place);
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), QStringLiteral("OK"), Timeout);
    (void)events_->takeNotifications();
    keys({QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(alert().isNull(), Timeout);
    // A screen reader hears which cell the keyboard is back in: the refused
    // one, by its row, and then where it is.
    QTRY_COMPARE_WITH_TIMEOUT(events_->focused().role(), QStringLiteral("table cell"), Timeout);
    QCOMPARE(events_->focused().name(), QStringLiteral("7 "));
    QCOMPARE(events_->focused().parent().name(), FirstGrid);
    QVERIFY(heard(place));

    // The first sum was written again before the refused cell; nothing was
    // undone, and the second sum is still stale: a row read aloud says so on its cell.
    QCOMPARE(grid(SumGrid).cells(), (Texts{{"2147483648", "-4, устарела"}}));
    QCOMPARE(sumDescriptions(), (QStringList{Stale, QString(), Stale}));
    QCOMPARE(grid(FirstGrid).cells(), (Texts{{"2147483647", "7 "}}));

    // The keyboard is in the refused cell: the correction goes straight in, and
    // Ctrl+Enter commits it and runs the command afresh.
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
    type(QStringLiteral("7"));
    keys({QStringLiteral("ctrl+Return")});
    QTRY_COMPARE_WITH_TIMEOUT(grid(SumGrid).cells(), (Texts{{"2147483648", "2"}}), Timeout);
    QVERIFY(alert().isNull());
    QVERIFY(heard(QStringLiteral("Сумма: 2 столбца, 1 строка")));
    QTRY_COMPARE_WITH_TIMEOUT(sumDescriptions(), (QStringList{QString(), QString(), QString()}), Timeout);

    undoAndRedoACalculationByKeyboard();
    refuseACountByKeyboard();
}

// Undo takes the keyboard to the sums it took back, selected, and says so;
// redo brings them back the same way.
void tst_RealWindow::undoAndRedoACalculationByKeyboard() const
{
    const auto sumsSelected = [this] {
        const Accessible sums = grid(SumGrid);
        return sums.cellAt(0, 0).has(Accessible::State::Selected) && sums.cellAt(0, 1).has(Accessible::State::Selected);
    };
    keys({QStringLiteral("ctrl+z")});
    QVERIFY(heard(QStringLiteral("Отменено: расчет")));
    QTRY_COMPARE_WITH_TIMEOUT(grid(SumGrid).cells(), (Texts{{"2147483648", "-4, устарела"}}), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), SumGrid, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(sumsSelected(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(events_->focused().extents(), grid(SumGrid).cellAt(0, 0).extents(), Timeout);

    keys({QStringLiteral("ctrl+y")});
    QVERIFY(heard(QStringLiteral("Повторено: расчет")));
    QTRY_COMPARE_WITH_TIMEOUT(grid(SumGrid).cells(), (Texts{{"2147483648", "2"}}), Timeout);
    QVERIFY(sumsSelected());

    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
}

// A refused count: after the box the keyboard is in its field, so Enter
// there runs the command again once it is retyped. The third column is
// still empty, so this time the sum stops there.
void tst_RealWindow::refuseACountByKeyboard() const
{
    keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab")});
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), ColumnPrompt, Timeout);
    type(QStringLiteral("x"));
    keys({QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(!alert().isNull(), Timeout);
    keys({QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(alert().isNull(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), ColumnPrompt, Timeout);
    type(QStringLiteral("3"));
    keys({QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(!alert().isNull(), Timeout);
    QCOMPARE(grid(SumGrid).columnCount(), 3);
    QCOMPARE(alert().find([](const Accessible &a) { return a.role() == QLatin1String("label"); }).name(),
             QStringLiteral("'' is not a valid integer value."));
    keys({QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(alert().isNull(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(focusedControl(), FirstGrid, Timeout);
    // The empty cell is heard as empty, not skipped.
    QCOMPARE(grid(FirstGrid).cell(0, 2), QStringLiteral("пусто"));
}

void tst_RealWindow::closingTheWindowEndsTheProgramWithExitCodeZero()
{
    QVERIFY(desktop_->requestClose(program_->window()));
    QVERIFY(program_->process().waitForFinished(Timeout));
    QCOMPARE(program_->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->process().exitCode(), 0);
}

// Twice the pixels, the same design; larger, smaller and back, every control
// stays at its designed place and size, and the window asks for no minimum.
void tst_RealWindow::doubleScaleDoublesTheWindowAndKeepsTheLayout()
{
    Program scaled(*desktop_);
    QProcessEnvironment twice;
    twice.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    const QString failure = scaled.start(twice);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(desktop_->windowGeometry(scaled.window()).size(), QSize(1740, 1280));
    QVERIFY(!desktop_->minimumSizeHint(scaled.window()).isValid());
    QVERIFY(!desktop_->minimumSizeHint(program_->window()).isValid());

    // Accessible extents stay in device-independent pixels: the design's own.
    const Accessible form = scaled.form();
    const QList<QRect> designed{{16, 32, 185, 153},  {288, 32, 193, 153}, {568, 32, 209, 153}, {240, 96, 6, 13},
                                {496, 88, 57, 49},   {24, 240, 33, 21},   {24, 280, 33, 21},   {80, 240, 153, 13},
                                {80, 280, 135, 13}, {336, 240, 161, 17}, {336, 272, 169, 25}};
    const QList<Accessible> controls = form.children();
    QCOMPARE(controls.size(), designed.size());
    const auto expectDesignedLayout = [&] {
        const QPoint origin = form.extents().topLeft();
        QList<QRect> placed;
        for (const Accessible &placedControl : controls)
            placed << placedControl.extents().translated(-origin);
        for (qsizetype i = 0; i < placed.size(); ++i) {
            // A check box reports its click area, box and caption, which must fit its place.
            if (controls[i].role() == QLatin1String("check box"))
                QVERIFY2(designed[i].contains(placed[i]), qPrintable(controls[i].name()));
            else
                QCOMPARE(placed[i], designed[i]);
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY2(!placed[i].intersects(placed[j]), qPrintable(controls[i].name() + u'/' + controls[j].name()));
        }
    };
    expectDesignedLayout();
    QVERIFY(desktop_->screenshot(scaled.window(), artifact(QStringLiteral("window-scale-2.png"))));

    for (const QSize size : {QSize(2000, 1400), QSize(600, 400), QSize(1740, 1280)}) {
        desktop_->xdotool({QStringLiteral("windowsize"), scaled.window(), QString::number(size.width()),
                           QString::number(size.height())});
        QTRY_COMPARE_WITH_TIMEOUT(form.extents().size(), size / 2, Timeout);
        expectDesignedLayout();
    }
    QVERIFY(desktop_->screenshot(scaled.window(), artifact(QStringLiteral("window-scale-2-resized.png"))));
}

QTEST_GUILESS_MAIN(tst_RealWindow)
#include "tst_realwindow.moc"
