/*
 * Checks how the application object makes its title from the program's path, and what a user sees
 * of an error thrown in an event handler. The title and message rules are plain string functions,
 * tested from tables. The box tests keep a MessageBoxCatcher alive while the error is raised,
 * because a message box waits in its own event loop until it is answered.
 */
#include "rtl/Exceptions.h"
#include "support/MessageBoxCatcher.h"
#include "vcl/TApplication.h"
#include "vcl/TButton.h"

#include <QTest>

#include <stdexcept>

class tst_TApplication : public QObject
{
    Q_OBJECT

private slots:
    void titleComesFromTheExecutableName_data();
    void titleComesFromTheExecutableName();
    void messageGetsAFullStopAfterCharactersSortingPastIt_data();
    void messageGetsAFullStopAfterCharactersSortingPastIt();
    void handlerErrorShowsAStopBoxAndTheLoopGoesOn_data();
    void handlerErrorShowsAStopBoxAndTheLoopGoesOn();
    void markupInAMessageIsShownAsTyped();
};

void tst_TApplication::titleComesFromTheExecutableName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain name") << "/usr/local/bin/matrix-sum" << "matrix-sum";
    // The directory goes first, then everything from the first dot: PROJECT1.EXE becomes PROJECT1,
    // and lowering all but its first letter gives Project1.
    QTest::newRow("extension cut, rest lowered") << "C:/Apps/PROJECT1.EXE" << "Project1";
    QTest::newRow("cut at the first dot") << "/opt/My.App.v2" << "My";
    QTest::newRow("first letter kept as it is") << "/opt/sUM" << "sum";
    QTest::newRow("cyrillic") << QStringLiteral("/opt/МАТРИЦЫ") << QStringLiteral("Матрицы");
    QTest::newRow("dot first") << "/opt/.hidden" << "";
}

void tst_TApplication::titleComesFromTheExecutableName()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TApplication::TitleFromExecutable(path), title);
}

void tst_TApplication::messageGetsAFullStopAfterCharactersSortingPastIt_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "'' is not a valid integer value" << "'' is not a valid integer value.";
    QTest::newRow("digit") << QStringLiteral("больше 1000") << QStringLiteral("больше 1000.");
    QTest::newRow("full stop already") << "Done." << "Done.";
    // The rule compares the last character with the full stop, U+002E. A question mark, U+003F,
    // lies above it and gets one added; an exclamation mark, U+0021, and a space, U+0020, lie
    // below and do not.
    QTest::newRow("question mark sorts after") << "Why?" << "Why?.";
    QTest::newRow("exclamation sorts before") << "Stop!" << "Stop!";
    QTest::newRow("trailing space sorts before") << "gap " << "gap ";
    QTest::newRow("empty") << "" << "";
}

void tst_TApplication::messageGetsAFullStopAfterCharactersSortingPastIt()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::DisplayedMessage(message), shown);
}

// The thrown types have no common base, an int being one of them, so the table carries a tag and
// the click handler picks the throw.
enum class Thrown { ConvertError, StandardError, Other };

void tst_TApplication::handlerErrorShowsAStopBoxAndTheLoopGoesOn_data()
{
    QTest::addColumn<Thrown>("thrown");
    QTest::addColumn<QString>("text");

    // The expected texts end in the full stop that the thrown messages lack; an int has no
    // message, so its row expects a fixed text.
    QTest::newRow("conversion error") << Thrown::ConvertError << "'x' is not a valid integer value.";
    QTest::newRow("standard exception") << Thrown::StandardError << "out of memory.";
    QTest::newRow("anything else") << Thrown::Other << "Unknown error.";
}

void tst_TApplication::handlerErrorShowsAStopBoxAndTheLoopGoesOn()
{
    QFETCH(Thrown, thrown);
    QFETCH(QString, text);

    QWidget window;
    auto *button = new TButton(&window);
    int clicks = 0;
    button->OnClick = [&](QObject *) {
        // The first click alone throws. The second shows that the handler is still called after an
        // error, and that no further box comes up.
        if (++clicks > 1)
            return;
        switch (thrown) {
        case Thrown::ConvertError:
            throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
        case Thrown::StandardError:
            throw std::runtime_error("out of memory");
        case Thrown::Other:
            throw 42;
        }
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The catcher has to exist before the click: the click does not return until the box is
    // closed.
    MessageBoxCatcher catcher;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(catcher.boxes().size(), 1);
    const auto &box = catcher.boxes().constFirst();
    QCOMPARE(box.text, text);
    // The title is the name of the test's own executable, passed through the rule tested above.
    QCOMPARE(box.title, QStringLiteral("tst_tapplication"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(catcher.boxes().size(), 1);
}

void tst_TApplication::markupInAMessageIsShownAsTyped()
{
    MessageBoxCatcher catcher;
    TApplication::ShowException(QStringLiteral("'<b>1</b>' is not a valid integer value"));
    QCOMPARE(catcher.boxes().size(), 1);
    // With Qt's automatic format the tags would be taken for rich text: the user would see a bold
    // 1 and not what was typed.
    QCOMPARE(catcher.boxes().constFirst().textFormat, Qt::PlainText);
}

QTEST_MAIN(tst_TApplication)
#include "tst_tapplication.moc"
