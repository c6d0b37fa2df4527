#include "rtl/MatrixFile.h"

#include "rtl/DelimitedText.h"
#include "rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MatrixFile {

namespace {

// Far more than 1000 x 1000 numbers take; reading more would only freeze the window.
constexpr qint64 LargestFile = 64LL * 1024 * 1024;

[[nodiscard]] QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[nodiscard]] QString notReadable(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shown(path), reason);
}

// Opens the file only if it is a regular one. Opened without waiting, a pipe
// with no writer cannot hold the window; what was opened is what is checked,
// so nothing can be swapped in between.
void openRegularFile(QFile &file)
{
    const QByteArray name = QFile::encodeName(file.fileName());
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw Exception(notReadable(file.fileName(), qt_error_string(errno)));
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw Exception(notReadable(file.fileName(), QStringLiteral("это не обычный файл")));
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw Exception(notReadable(file.fileName(), file.errorString()));
    }
}

} // namespace

QChar separatorFor(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? u',' : u'\t';
}

CellBlock read(const QString &path, int maxRows, int maxColumns)
{
    QFile file(path);
    openRegularFile(file);
    // One byte past the limit tells a file that is too large, whatever its size
    // claims; a buffer the file's own size, not the limit's, is what gets reused.
    QByteArray bytes = file.read(std::min(file.size(), LargestFile) + 1);
    if (bytes.size() > file.size() && bytes.size() <= LargestFile) // it grew while being read
        bytes += file.read(LargestFile + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown(path), file.errorString()));
    if (bytes.size() > LargestFile)
        throw Exception(QStringLiteral("Файл «%1» слишком велик для матрицы").arg(shown(path)));
    return decode(path, bytes, maxRows, maxColumns);
}

CellBlock decode(const QString &path, const QByteArray &bytes, int maxRows, int maxColumns)
{
    DelimitedText::Parsed parsed;
    // A file of numbers is ASCII, which is read as it lies; only other text is
    // decoded, into twice its size.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; })) {
        const QLatin1StringView text(bytes);
        parsed = DelimitedText::parse(text, DelimitedText::detectSeparator(text), maxRows, maxColumns);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        if (utf8.hasError() || text.contains(QChar::Null))
            throw Exception(QStringLiteral("Файл «%1» не является текстом CSV или TSV в UTF-8").arg(shown(path)));
        parsed = DelimitedText::parse(text, DelimitedText::detectSeparator(text), maxRows, maxColumns);
    }
    if (parsed.tooLarge)
        throw Exception(QStringLiteral("В файле «%1» больше %2 строк или %3 столбцов")
                            .arg(shown(path))
                            .arg(maxRows)
                            .arg(maxColumns));
    return std::move(parsed.block);
}

void write(const QString &path, const CellStore &cells, QRect area)
{
    QSaveFile file(path);
    const QByteArray bytes = encode(path, cells, area);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown(path), file.errorString()));
}

QByteArray encode(const QString &path, const CellStore &cells, QRect area)
{
    const QByteArray text = DelimitedText::write(cells, area, separatorFor(path).toLatin1());
    // Spreadsheets take text outside ASCII for UTF-8 only after a byte-order
    // mark; numeric readers (numpy, awk) refuse a file that starts with one.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? text : "\xEF\xBB\xBF" + text;
}

} // namespace MatrixFile
