#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// The program as started from a shell: Qt takes its own options, and the
// program itself reads no argument.
class tst_Main : public QObject
{
    Q_OBJECT

private slots:
    void qtTakesItsOptionsAndTheProgramIgnoresTheRest();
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

QTEST_GUILESS_MAIN(tst_Main)
#include "tst_main.moc"
