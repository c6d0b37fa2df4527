/*
 * Saves matrices into temporary folders, reads them back, and checks the bytes, the error messages
 * and what is left on disk after a failed save. Rows pass through two helpers: write turns them
 * into a block for MatrixFile::write, and refusal returns the message of a failed read. On Unix a
 * replacement for pread, driven by a few globals, changes a chosen file between reads. A test arms
 * it after saving the file and disarms it before its checks. Process limits and folder permissions
 * are likewise put back by the test that changes them.
 */
#include "CellRows.h"
#include "rtl/Exceptions.h"
#include "rtl/MatrixFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A writer that changes a file while the program reads it: after each read of
// the watched file, it appends to it or rewrites it, as the test arms it.
namespace {

enum class Change { None, AppendOnce, RewriteEveryTime };
// The replaced pread serves the whole process, so this has to be None whenever no test is staging
// a change.
Change change = Change::None;
// Device and inode together identify the file whichever descriptor the reader has opened for it.
dev_t watchedDevice = 0;
ino_t watchedInode = 0;
QByteArray appended;

void changeWatched(int descriptor)
{
    struct stat status = {};
    // Reads of other files pass through here too and must leave those files alone.
    if (change == Change::None || ::fstat(descriptor, &status) != 0 || status.st_dev != watchedDevice
        || status.st_ino != watchedInode)
        return;
    // The reader's descriptor may allow reading only, so the same file is opened anew through its
    // entry in /proc. O_APPEND puts the bytes at the end of the file, wherever the reader has got
    // to.
    const int writer = ::open(("/proc/self/fd/" + QByteArray::number(descriptor)).constData(),
                              change == Change::AppendOnce ? O_WRONLY | O_APPEND : O_WRONLY);
    if (change == Change::AppendOnce) {
        (void)::write(writer, appended.constData(), static_cast<size_t>(appended.size()));
        // Disarmed after one append; otherwise each further read would find the file longer again
        // and might never reach its end.
        change = Change::None;
    } else {
        // Same size, other bytes, a new time of change.
        const std::array<struct timespec, 2> times{{{0, UTIME_OMIT}, {0, UTIME_NOW}}};
        (void)::pwrite(writer, "9", 1, 0);
        (void)::futimens(writer, times.data());
    }
    ::close(writer);
}

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are reserved ones
extern "C" ssize_t pread(int descriptor, void *buffer, size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void *, size_t, off_t);
    // RTLD_NEXT finds the C library's function behind this one; a call to pread by name would come
    // back here without end. The tests that arm a change depend on MatrixFile reading through this
    // symbol.
    static const auto real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread"));
    const ssize_t got = real(descriptor, buffer, count, offset);
    // The change comes after the real read, so the reader already holds bytes from before it.
    changeWatched(descriptor);
    return got;
}
#endif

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
#if defined(Q_OS_UNIX)
    // What only a POSIX system lets a test stage: a size limit on files, another
    // user, a file changed between two reads.
    void aFailedSaveNamesItsCauseAndLeavesTheOldFileAlone();
    void savesOverAWritableFileInAFolderItMayNotWrite();
    void readsAFileThatGrowsWhileReadToItsEnd();
    void refusesAFileThatKeepsChangingWhileRead();
#endif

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
    // The column holds strings because they are easy to write in the data rows; the function
    // returns a single character, so the first one is compared.
    QCOMPARE(MatrixFile::separatorFor(name), separator.front());
}

// Takes plain rows so that tests can spell a matrix out as literals. Exceptions from
// MatrixFile::write pass through to the caller.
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
    // An empty text means the file was read. Every caller expects a message with words in it, so
    // its check fails then.
    return {};
}

void tst_MatrixFile::whatIsSavedReadsBackCellForCell_data()
{
    QTest::addColumn<Rows>("rows");
    // Each case holds something a careless reader or writer would lose: separators and line breaks
    // inside cells, spaces at the edges, rows of nothing but empty cells, and a byte order mark
    // that is part of a cell's text. With three extensions each, the six cases make eighteen rows.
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
    // The extension comes from the name of the data row: "a single column, .tsv" gives tsv after
    // its last dot, hence m.tsv. Renaming the rows would change the format under test.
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
    // Cells that are no decimal numbers do not call for a mark; only characters outside ASCII do.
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
    // Opened without QIODevice::Text, so that the \r\n after each row, the last one included, is
    // compared as it stands on disk.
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
#if defined(Q_OS_WIN)
    QSKIP("Debian's Python and numpy are on the Linux side");
#endif
    QFETCH(QString, name);
    QFETCH(QString, delimiter);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    // The values include both ends of the 32-bit range, and numpy reads them as 64-bit integers.
    write(path, Rows{{"-149952", "0", "-2147483648"}, {"7", "2147483647", "10"}});
    QProcess python;
    // Debian's own Python, which its python3-numpy is for.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, numpy\n"
                                 "print(numpy.loadtxt(sys.argv[1], delimiter=sys.argv[2], dtype=numpy.int64).tolist())"),
                  path, delimiter});
    // This is also false when Python cannot be started at all.
    QVERIFY(python.waitForFinished(60000));
    // Checked before the output, so that a missing numpy shows up with Python's own message. Even
    // a warning fails the test.
    QCOMPARE(python.readAllStandardError(), QByteArray());
    QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("[[-149952, 0, -2147483648], [7, 2147483647, 10]]"));
}

void tst_MatrixFile::refusesAFileThatCannotBeReadNamingIt()
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.csv"));
    // Only the beginning is compared, because the cause after the colon is worded by the system.
    QVERIFY2(refusal(missing).startsWith(QStringLiteral("Не удалось открыть файл «%1»: ").arg(QDir::toNativeSeparators(missing))),
             qPrintable(refusal(missing)));
}

void tst_MatrixFile::refusesWhatIsNotARegularFileAtOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // %1 stays open here, since paths in a temporary folder are known only when the test runs.
    const QString notRegular = QStringLiteral("Не удалось открыть файл «%1»: это не обычный файл");
#if defined(Q_OS_WIN)
    QTest::newRow("null device") << "NUL" << notRegular;
    QTest::newRow("folder") << QDir::tempPath() << notRegular;
#else
    QTest::newRow("endless device") << "/dev/zero" << notRegular;
    QTest::newRow("folder") << "/tmp" << notRegular;
    // A named pipe with nobody writing would hold a reader forever.
    QTest::newRow("named pipe") << "fifo" << notRegular;
#endif
    QTest::newRow("past 64 MiB") << "large.csv" << "Файл «%1» слишком велик для матрицы";
}

void tst_MatrixFile::refusesWhatIsNotARegularFileAtOnce()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QTemporaryDir folder;
#if defined(Q_OS_UNIX)
    // "fifo" and "large.csv" are only names in the data; the test creates them in its own folder
    // and replaces path with the full one.
    if (path == QLatin1String("fifo")) {
        path = folder.filePath(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
#endif
    if (path == QLatin1String("large.csv")) {
        path = folder.filePath(path);
        // The QFile closes at the end of this block, before the file is read.
        QFile large(path);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // 64 * 1024 * 1024 + 1 is 67108865 bytes, one past the limit. The size alone has to get
        // the file refused.
        QVERIFY(large.resize(64LL * 1024 * 1024 + 1));
    }
    QCOMPARE(refusal(path), message.arg(QDir::toNativeSeparators(path)));
}

// A save that cannot be made leaves no file behind and earlier files as they were.
void tst_MatrixFile::writesAWholeFileOrNone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}});
    // The folder "gone" is never created, so no file can be made at this path.
    const QString nowhere = folder.filePath(QStringLiteral("gone/m.csv"));
    QVERIFY_THROWS_EXCEPTION(Exception, write(nowhere, {{"3"}}));
    QVERIFY(!QFile::exists(nowhere));
    // The extra parentheses keep the comma inside the braces from splitting the arguments of the
    // macro.
    QCOMPARE(rowsOf(MatrixFile::read(path, 10, 10)), (Rows{{"1", "2"}}));
}

#if defined(Q_OS_UNIX)

namespace {

// Only the files the test put there.
QStringList entries(const QTemporaryDir &folder)
{
    // Hidden files are listed as well, so a temporary file left beside the target would show.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

Rows numbers(int columns, int rows)
{
    Rows all(rows, QStringList(columns, QStringLiteral("-1234567")));
    return all;
}

} // namespace

// A file system that takes only the first few kilobytes, as a full disk does:
// the write is cut short, and the next one names the cause.
void tst_MatrixFile::aFailedSaveNamesItsCauseAndLeavesTheOldFileAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}});
    struct rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered; with the hard limit untouched, any user may raise it again
    // afterwards.
    small.rlim_cur = rlim_t{64} * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        // A row takes 100 * 8 characters, 99 commas and a line end of 2, so 901 bytes; 1000 rows
        // make 901000, well past the 65536 allowed.
        write(path, numbers(100, 1000));
    } catch (const Exception &error) {
        message = error.Message();
    }
    // Restored before any check of the outcome, because a failed check leaves the function and the
    // limit would then hold for the rest of the process.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    const QString failed = QStringLiteral("Не удалось сохранить файл «%1»: ").arg(path);
    QVERIFY2(message.startsWith(failed), qPrintable(message));
    const QString cause = message.mid(failed.size());
    // The cause has to be that of the failed write, not of some later step such as cleaning up.
    // strerror answers in the locale's encoding.
    QCOMPARE(cause, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(rowsOf(MatrixFile::read(path, 10, 10)), (Rows{{"1", "2"}}));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("m.csv")});
}

// As a user may write the file, the folder is another's; root, who may write
// in any folder, saves as nobody.
void tst_MatrixFile::savesOverAWritableFileInAFolderItMayNotWrite()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}});
    const bool root = ::geteuid() == 0;
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // Permission bits do not hold root back, so for root the folder only has to shut out others
    // (0755). Any other user owns the folder and loses the right to write in it (0555). No file
    // can then be created or renamed there, so the save has to go into the existing file.
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), root ? 0755 : 0555), 0);
    const Rows rows{{"3", "4"}, {"5", "6"}};
    if (root) {
        // A process that gives up root cannot take it back, so only a child does so.
        const pid_t child = ::fork();
        if (child == 0) {
            constexpr uid_t nobody = 65534;
            // The group goes first: once the user is no longer root, setgid to another group would
            // be refused. The child leaves by _exit throughout, so it runs none of the exit
            // handlers copied from the parent.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
            try {
                write(path, rows);
            } catch (const Exception &error) {
                std::fputs(error.what(), stderr);
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Zero means a normal exit with code 0. Code 1 stands for a failed save and code 2 for a
        // failed change of user.
        QCOMPARE(status, 0);
    } else {
        write(path, rows);
    }
    // QTemporaryDir needs to write in the folder again to remove the file in it.
    QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
    QCOMPARE(rowsOf(MatrixFile::read(path, 10, 10)), rows);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("m.csv")});
}

namespace {

// Call this after the last save to the path: the inode is taken now, and a save that puts a new
// file in place would leave the old one watched.
void watch(const QString &path, Change what)
{
    struct stat status = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    watchedDevice = status.st_dev;
    watchedInode = status.st_ino;
    change = what;
}

} // namespace

void tst_MatrixFile::readsAFileThatGrowsWhileReadToItsEnd()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}, {"3", "4"}});
    // Appended after the first read, which can have seen only the two rows saved above, so the
    // third shows that reading went on to the new end.
    appended = "5,6\r\n";
    watch(path, Change::AppendOnce);
    const Rows read = rowsOf(MatrixFile::read(path, 10, 10));
    // Disarmed before the comparison, which leaves the function when it fails.
    change = Change::None;
    QCOMPARE(read, (Rows{{"1", "2"}, {"3", "4"}, {"5", "6"}}));
}

void tst_MatrixFile::refusesAFileThatKeepsChangingWhileRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m.csv"));
    write(path, {{"1", "2"}});
    // The first rewrite puts 9 over the comma in "1,2". Later ones write the same byte again, so
    // from then on only the file's times show a change.
    watch(path, Change::RewriteEveryTime);
    const QString message = refusal(path);
    change = Change::None;
    QCOMPARE(message, QStringLiteral("Файл «%1» менялся, пока его читали: откройте его, когда он будет записан").arg(path));
}

#endif

QTEST_GUILESS_MAIN(tst_MatrixFile)
#include "tst_matrixfile.moc"
