#include "app/DesktopIdentity.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

QString iconFile(int size)
{
    return QStringLiteral(":/icons/" MATRIX_SUM_APP_ID "-%1.png").arg(size);
}

// Sets the icon after the first paint of the window it watches.
class IconAfterFirstPaint final : public QObject
{
public:
    explicit IconAfterFirstPaint(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                QIcon icon;
                // With its size given, a picture is read only when it is first drawn.
                for (const int size : {48, 128, 256})
                    icon.addFile(iconFile(size), QSize(size, size));
                QApplication::setWindowIcon(icon);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void applyDesktopIdentity(QWidget *window)
{
    QGuiApplication::setDesktopFileName(QStringLiteral(MATRIX_SUM_APP_ID));
    new IconAfterFirstPaint(window);
}
