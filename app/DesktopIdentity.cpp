#include "app/DesktopIdentity.h"

#include <QApplication>
#include <QIcon>

void applyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(MATRIX_SUM_APP_ID));
    QIcon icon;
    // With its size given, a picture is read only when it is first drawn.
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" MATRIX_SUM_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
