#include "app/DesktopIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace {

QIcon iconOfSizes(std::initializer_list<int> sizes)
{
    QIcon icon;
    // With its size given, a picture is read only when it is first drawn.
    for (const int size : sizes)
        icon.addFile(QStringLiteral(":/icons/" MATRIX_SUM_APP_ID "-%1.png").arg(size), QSize(size, size));
    return icon;
}

// An X11 window is handed every picture of its icon at once, converted before
// its first paint. Title bars and task bars draw the smallest; the large ones,
// for task switchers, follow once a window has been painted.
class LargerIcons : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued, so that the paint reaches the screen first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QApplication::setWindowIcon(iconOfSizes({48, 128, 256}));
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

void applyDesktopIdentity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral(MATRIX_SUM_APP_ID));
    QApplication::setWindowIcon(iconOfSizes({48}));
    QCoreApplication::instance()->installEventFilter(new LargerIcons(QCoreApplication::instance()));
}
