#include "rtl/Exceptions.h"
#include "rtl/MatrixFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_MatrixFile : public QObject
{
    Q_OBJECT

private slots:
    void separatorFollowsTheExtension_data();
    void separatorFollowsTheExtension();
    void refusesAFileThatCannotBeReadNamingIt();
    void writesAWholeFileOrNone();
};

void tst_MatrixFile::separatorFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("separator");
    QTest::newRow("csv") << "m.csv" << ",";
    QTest::newRow("CSV in capitals") << "M.CSV" << ",";
    QTest::newRow("tsv") << "m.tsv" << "\t";
    QTest::newRow("txt") << "m.txt" << "\t";
    QTest::newRow("no extension") << "m" << "\t";
}

void tst_MatrixFile::separatorFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, separator);
    QCOMPARE(MatrixFile::separatorFor(name), separator.front());
}

void tst_MatrixFile::refusesAFileThatCannotBeReadNamingIt()
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.csv"));
    try {
        (void)MatrixFile::read(missing, 10, 10);
        QFAIL("read a file that is not there");
    } catch (const Exception &error) {
        QVERIFY2(error.Message().startsWith(QStringLiteral("Не удалось открыть файл «%1»: ").arg(missing)),
                 qPrintable(error.Message()));
    }
}

// A save that cannot be made leaves no file behind and earlier files as they were.
void tst_MatrixFile::writesAWholeFileOrNone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    MatrixFile::write(path, {{"1", "2"}});
    QCOMPARE(MatrixFile::read(path, 10, 10), (DelimitedText::Rows{{"1", "2"}}));
    const QString nowhere = folder.filePath(QStringLiteral("gone/m.csv"));
    QVERIFY_THROWS_EXCEPTION(Exception, MatrixFile::write(nowhere, {{"3"}}));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(MatrixFile::read(path, 10, 10), (DelimitedText::Rows{{"1", "2"}}));
}

QTEST_GUILESS_MAIN(tst_MatrixFile)
#include "tst_matrixfile.moc"
