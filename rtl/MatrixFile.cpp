#include "rtl/MatrixFile.h"

#include "rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace MatrixFile {

namespace {

// Far more than 1000 x 1000 numbers take; reading more would only freeze the window.
constexpr qint64 LargestFile = 64LL * 1024 * 1024;

[[nodiscard]] QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QChar separatorFor(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? u',' : u'\t';
}

DelimitedText::Rows read(const QString &path, int maxRows, int maxColumns)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shown(path), file.errorString()));
    if (file.size() > LargestFile)
        throw Exception(QStringLiteral("Файл «%1» слишком велик для матрицы").arg(shown(path)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown(path), file.errorString()));

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar::Null))
        throw Exception(QStringLiteral("Файл «%1» не является текстом CSV или TSV в UTF-8").arg(shown(path)));

    DelimitedText::Parsed parsed
        = DelimitedText::parse(text, DelimitedText::detectSeparator(text), maxRows, maxColumns);
    if (parsed.tooLarge)
        throw Exception(QStringLiteral("В файле «%1» больше %2 строк или %3 столбцов")
                            .arg(shown(path))
                            .arg(maxRows)
                            .arg(maxColumns));
    return std::move(parsed.rows);
}

void write(const QString &path, const DelimitedText::Rows &rows)
{
    QSaveFile file(path);
    // The byte-order mark tells spreadsheets that the text is UTF-8.
    const QByteArray bytes = "\xEF\xBB\xBF" + DelimitedText::write(rows, separatorFor(path)).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown(path), file.errorString()));
}

} // namespace MatrixFile
