#include "rtl/RegularFile.h"

#include "rtl/Exceptions.h"

#include <QDir>

// The words are the same on every system; only the reasons are the system's.

void RegularFile::refuse(const QString &reason) const
{
    throw Exception(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(QDir::toNativeSeparators(path_), reason));
}

void RegularFile::refuseNotRegular() const
{
    refuse(QStringLiteral("это не обычный файл"));
}

void RegularFile::failRead(const QString &reason) const
{
    throw Exception(
        QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(QDir::toNativeSeparators(path_), reason));
}
