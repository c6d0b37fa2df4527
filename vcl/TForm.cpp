#include "vcl/TForm.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QWindow>

namespace {

// A plain top-level widget would be announced as a mere pane; a form is a window.
QAccessibleInterface *formAccessible(const QString & /*className*/, QObject *object)
{
    auto *form = qobject_cast<TForm *>(object);
    if (form == nullptr || !form->isWindow())
        return nullptr;
    return new QAccessibleWidget(form, QAccessible::Window);
}

} // namespace

TForm::TForm(QWidget *owner)
    : QWidget(owner)
{
    static const bool accessibleAsWindow = (QAccessible::installFactory(formAccessible), true);
    Q_UNUSED(accessibleAsWindow);
}

void TForm::setLeft(int left)
{
    designedPos_.setX(left);
    move(designedPos_);
}

void TForm::setTop(int top)
{
    designedPos_.setY(top);
    move(designedPos_);
}

void TForm::BindEvents(const EventTable &handlers)
{
    for (auto *button : findChildren<TButton *>()) {
        const QString name = button->property("OnClick").toString();
        if (name.isEmpty())
            continue;
        const auto handler = handlers.find(name);
        if (handler == handlers.end())
            qFatal("%s: no handler named %s for %s", metaObject()->className(), qPrintable(name),
                   qPrintable(button->objectName()));
        button->OnClick = handler->second;
    }
}

bool TForm::event(QEvent *event)
{
    if (event->type() == QEvent::Show && !designedSize_.isValid())
        designedSize_ = size();
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitFrameToDesign();
        break;
    default:
        break;
    }
    return handled;
}

// The description gives the outer size. Without a window manager there is no
// frame and the client area takes all of it; once a manager adds a frame, the
// client area gives up the frame's share, once, so the outer size is as designed.
void TForm::fitFrameToDesign()
{
    if (frameFitted_ || !designedSize_.isValid() || windowHandle() == nullptr)
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    frameFitted_ = true;
    resize(designedSize_.shrunkBy(frame));
    move(designedPos_);
}
