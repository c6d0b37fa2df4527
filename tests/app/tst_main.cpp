#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

// The program as started from a shell: Qt takes its own options, and the
// program itself reads no argument.
class tst_Main : public QObject
{
    Q_OBJECT

private slots:
    void qtTakesItsOptionsAndTheProgramIgnoresTheRest();
    void explainsItselfWhenNoDisplayAnswers_data();
    void explainsItselfWhenNoDisplayAnswers();
};

void tst_Main::qtTakesItsOptionsAndTheProgramIgnoresTheRest()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MATRIX_SUM_PROGRAM),
                  {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                   QStringLiteral("fusion"), QStringLiteral("matrix.csv"), QStringLiteral("--unknown")});
    QVERIFY(program.waitForStarted());
    // Told no platform, or given an option of its own to refuse, it would have ended by now.
    QVERIFY2(!program.waitForFinished(2000), program.readAllStandardError().constData());
    program.kill();
    program.waitForFinished();
}

void tst_Main::explainsItselfWhenNoDisplayAnswers_data()
{
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing set") << "" << "" << "(DISPLAY is not set)";
    // A session left behind by a compositor that has gone.
    QTest::newRow("Wayland socket with no compositor") << "wayland-gone" << ""
                                                       << "(WAYLAND_DISPLAY=wayland-gone does not answer, and "
                                                          "DISPLAY is not set)";
    QTest::newRow("neither server there") << "/nonexistent/wayland-0" << ":4093"
                                          << "(WAYLAND_DISPLAY=/nonexistent/wayland-0 does not answer, and "
                                             "DISPLAY=:4093 does not answer)";
}

// Qt would abort with advice about platform plugins; the user gets a way to run it.
void tst_Main::explainsItselfWhenNoDisplayAnswers()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows always has its display");
#endif
    QFETCH(QString, wayland);
    QFETCH(QString, x);
    QFETCH(QString, reason);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // The socket of a compositor that has gone stays behind as a file nobody listens on.
    QFile left(runtime.filePath(QStringLiteral("wayland-gone")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const auto &[name, value] : {std::pair{QStringLiteral("WAYLAND_DISPLAY"), wayland},
                                      std::pair{QStringLiteral("DISPLAY"), x}}) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MATRIX_SUM_PROGRAM), {});
    QVERIFY(program.waitForFinished(10000));
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(said.contains(QStringLiteral("there is no display to open the window on ") + reason), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("xvfb-run -a")), qPrintable(said));
}

QTEST_GUILESS_MAIN(tst_Main)
#include "tst_main.moc"
