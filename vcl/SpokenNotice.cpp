/*
 * Speaks short texts through a widget of zero size: its accessible interface carries the
 * notification role, and each call to say() shows it afresh.
 */
#include "vcl/SpokenNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Screen readers speak an object of the notification role as it starts showing.
QAccessibleInterface *noticeInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("SpokenNotice") && object != nullptr && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

SpokenNotice::SpokenNotice(QWidget *parent)
    : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(noticeInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SpokenNotice::say(const QString &text)
{
    // Showing a widget that is already visible does nothing, so without this a second notice in a
    // row would raise no show event.
    hide();
    setAccessibleName(text);
    show();
}
