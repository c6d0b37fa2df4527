#include "CellRows.h"
#include "rtl/Exceptions.h"
#include "rtl/MatrixFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_MatrixFile : public QObject
{
    Q_OBJECT

private slots:
    void separatorFollowsTheExtension_data();
    void separatorFollowsTheExtension();
    void whatIsSavedReadsBackCellForCell_data();
    void whatIsSavedReadsBackCellForCell();
    void marksUtf8OnlyWhereTextNeedsIt_data();
    void marksUtf8OnlyWhereTextNeedsIt();
    void numpyReadsASavedMatrix_data();
    void numpyReadsASavedMatrix();
    void refusesAFileThatCannotBeReadNamingIt();
    void refusesWhatIsNotARegularFileAtOnce_data();
    void refusesWhatIsNotARegularFileAtOnce();
    void writesAWholeFileOrNone();

private:
    static void write(const QString &path, const Rows &rows);
    [[nodiscard]] static QString refusal(const QString &path);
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

void tst_MatrixFile::write(const QString &path, const Rows &rows)
{
    const CellBlock block = blockOf(rows);
    MatrixFile::write(path, block.cells, block.area());
}

// The message a file is refused with, or a failure when it is read.
QString tst_MatrixFile::refusal(const QString &path)
{
    try {
        (void)MatrixFile::read(path, 10, 10);
    } catch (const Exception &error) {
        return error.Message();
    }
    return {};
}

void tst_MatrixFile::whatIsSavedReadsBackCellForCell_data()
{
    QTest::addColumn<Rows>("rows");
    const QList<std::pair<const char *, Rows>> cases{
        {"separators of either kind", {{"1;2", "1,5"}, {"a\tb", "3"}}},
        {"quotes and line breaks", {{"say \"hi\"", "a\r\nb"}, {"\r", "\n"}}},
        {"spaces, signs, hex", {{" 7", "7 ", "+3"}, {"-0", "$A", "007"}}},
        {"empty cells at the ends", {{"", "5", ""}, {"", "", ""}}},
        {"a single column", {{"5"}, {""}, {"6"}}},
        {"outside ASCII", {{"пять", QStringLiteral("\uFEFF1")}, {QStringLiteral("\U0001F600"), "€"}}},
    };
    for (const auto &[name, rows] : cases)
        for (const char *extension : {"csv", "tsv", "txt"})
            QTest::addRow("%s, .%s", name, extension) << rows;
}

void tst_MatrixFile::whatIsSavedReadsBackCellForCell()
{
    QFETCH(Rows, rows);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.") + QString::fromLatin1(QTest::currentDataTag()).section(u'.', -1));
    write(path, rows);
    QCOMPARE(rowsOf(MatrixFile::read(path, 10, 10)), rows);
}

void tst_MatrixFile::marksUtf8OnlyWhereTextNeedsIt_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("bytes");
    // Numeric readers (numpy, awk) refuse a file that starts with a mark.
    QTest::newRow("numbers") << Rows{{"-149952", "0"}, {"7", "2147483647"}} << QByteArray("-149952,0\r\n7,2147483647\r\n");
    QTest::newRow("ASCII text") << Rows{{"$A", " 7"}} << QByteArray("$A, 7\r\n");
    // Spreadsheets take the text for UTF-8 only after one.
    QTest::newRow("text outside ASCII") << Rows{{"1", "пять"}} << QByteArray("\xEF\xBB\xBF" "1,пять\r\n");
}

void tst_MatrixFile::marksUtf8OnlyWhereTextNeedsIt()
{
    QFETCH(Rows, rows);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, rows);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void tst_MatrixFile::numpyReadsASavedMatrix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("delimiter");
    QTest::newRow("CSV") << "m.csv" << ",";
    QTest::newRow("TSV") << "m.tsv" << "\t";
}

// What numeric users load a saved matrix with, as they call it.
void tst_MatrixFile::numpyReadsASavedMatrix()
{
    QFETCH(QString, name);
    QFETCH(QString, delimiter);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    write(path, Rows{{"-149952", "0", "-2147483648"}, {"7", "2147483647", "10"}});
    QProcess python;
    // Debian's own Python, which its python3-numpy is for.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, numpy\n"
                                 "print(numpy.loadtxt(sys.argv[1], delimiter=sys.argv[2], dtype=numpy.int64).tolist())"),
                  path, delimiter});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.readAllStandardError(), QByteArray());
    QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("[[-149952, 0, -2147483648], [7, 2147483647, 10]]"));
}

void tst_MatrixFile::refusesAFileThatCannotBeReadNamingIt()
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.csv"));
    QVERIFY2(refusal(missing).startsWith(QStringLiteral("Не удалось открыть файл «%1»: ").arg(missing)),
             qPrintable(refusal(missing)));
}

void tst_MatrixFile::refusesWhatIsNotARegularFileAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString notRegular = QStringLiteral("Не удалось открыть файл «%1»: это не обычный файл");
    QTest::newRow("endless device") << "/dev/zero" << notRegular;
    QTest::newRow("folder") << "/tmp" << notRegular;
    // A named pipe with nobody writing would hold a reader forever.
    QTest::newRow("named pipe") << "fifo" << notRegular;
    QTest::newRow("past 64 MiB") << "large.csv" << "Файл «%1» слишком велик для матрицы";
}

void tst_MatrixFile::refusesWhatIsNotARegularFileAtOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir folder;
    if (path == QLatin1String("fifo")) {
        path = folder.filePath(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path == QLatin1String("large.csv")) {
        path = folder.filePath(path);
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(64LL * 1024 * 1024 + 1));
    }
    QCOMPARE(refusal(path), message.arg(path));
}

// A save that cannot be made leaves no file behind and earlier files as they were.
void tst_MatrixFile::writesAWholeFileOrNone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}});
    const QString nowhere = folder.filePath(QStringLiteral("gone/m.csv"));
    QVERIFY_THROWS_EXCEPTION(Exception, write(nowhere, {{"3"}}));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(rowsOf(MatrixFile::read(path, 10, 10)), (Rows{{"1", "2"}}));
}

QTEST_GUILESS_MAIN(tst_MatrixFile)
#include "tst_matrixfile.moc"
