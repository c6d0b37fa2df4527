#include "rtl/MatrixFile.h"

#include "rtl/DelimitedText.h"
#include "rtl/DisplayedNumber.h"
#include "rtl/Exceptions.h"
#include "rtl/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace MatrixFile {

namespace {

// Far more than 1000 x 1000 numbers take; reading more would only freeze the window.
constexpr qint64 LargestFile = 64LL * 1024 * 1024;

[[nodiscard]] QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The file's bytes to its end, however far that is by now (its size as
// opened is only a first guess), and at most one past the limit, which tells
// a file that is too large.
QByteArray readToEnd(const RegularFile &file, qint64 sizeGuess)
{
    QByteArray bytes(std::min(sizeGuess, LargestFile) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > LargestFile)
                break;
            bytes.resize(std::min(2 * filled, LargestFile + 1));
        }
        const qint64 got = file.readAt(filled, bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

// What the file held while it was read: read again when it changed meanwhile
// (its size, its time of change, or an end other than its size), and refused
// when it keeps changing.
QByteArray readWhole(const RegularFile &file, const QString &path)
{
    constexpr int attempts = 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const RegularFile::Status before = file.status();
        QByteArray bytes = readToEnd(file, before.size);
        const RegularFile::Status after = file.status();
        const bool changed = before != after
                             // Files such as those under /proc say 0 whatever they hold.
                             || (after.size != 0 && bytes.size() <= LargestFile && bytes.size() != after.size);
        if (!changed)
            return bytes;
    }
    throw Exception(QStringLiteral("Файл «%1» менялся, пока его читали: откройте его, когда он будет записан")
                        .arg(shown(path)));
}

} // namespace

QChar separatorFor(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? u',' : u'\t';
}

CellBlock read(const QString &path, int maxRows, int maxColumns)
{
    const RegularFile file(path);
    const QByteArray bytes = readWhole(file, path);
    if (bytes.size() > LargestFile)
        throw Exception(QStringLiteral("Файл «%1» слишком велик для матрицы").arg(shown(path)));
    return decode(path, bytes, maxRows, maxColumns);
}

CellBlock decode(const QString &path, const QByteArray &bytes, int maxRows, int maxColumns)
{
    BlockRead parsed;
    // A file of numbers is ASCII, which is read as it lies; only other text is
    // decoded, into twice its size.
    if (DelimitedText::isPlainAscii(bytes)) {
        const QLatin1StringView text(bytes);
        parsed = DelimitedText::parse(text, DelimitedText::detect(text, separatorFor(path)), maxRows, maxColumns);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        if (utf8.hasError() || text.contains(QChar::Null))
            throw Exception(QStringLiteral("Файл «%1» не является текстом CSV или TSV в UTF-8").arg(shown(path)));
        parsed = DelimitedText::parse(text, DelimitedText::detect(text, separatorFor(path)), maxRows, maxColumns);
        // As a paste reads them: "−5" and "1 234" are the numbers they show.
        if (!parsed.tooLarge && DisplayedNumber::holdsDisplayedForms(text))
            DisplayedNumber::convertIntegers(parsed.block);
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
    const QByteArray bytes = encode(path, cells, area);
    QSaveFile file(path);
    // A file the user may write, in a folder that is not theirs, is written
    // in place: there is nowhere beside it to write a new one.
    file.setDirectWriteFallback(true);
    const auto failed = [&] {
        return Exception(QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    // A write cut short (a full disk) says nothing; the write after it names the cause.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0)
            throw failed();
        written += now;
    }
    if (!file.commit())
        throw failed();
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
