/*
 * Watches for an active modal message box every 5 ms, notes what it says and presses a button on
 * it. The timer runs inside the box's own event loop, so the code that opened the box gets control
 * back without a user.
 */
#include "support/MessageBoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

MessageBoxCatcher::MessageBoxCatcher()
{
    connect(&poll_, &QTimer::timeout, this, &MessageBoxCatcher::answerOpenBox);
    poll_.start(5);
}

QStringList MessageBoxCatcher::takeTexts()
{
    QStringList texts;
    for (const Box &box : std::as_const(boxes_))
        texts << box.text;
    boxes_.clear();
    return texts;
}

void MessageBoxCatcher::answerOpenBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    Box seen{box->windowTitle(), box->text(), box->icon(), box->textFormat(), {}, {}, box->accessibleDescription()};
    for (QAbstractButton *button : box->buttons())
        seen.buttons << button->text();
    if (box->defaultButton() != nullptr)
        seen.defaultButton = box->defaultButton()->text();
    boxes_ << seen;
    // OK wins over the set answer; a box with neither button is rejected, so it cannot block the
    // test.
    if (QAbstractButton *ok = box->button(QMessageBox::Ok))
        ok->click();
    else if (QAbstractButton *answer = box->button(answer_))
        answer->click();
    else
        box->reject();
}
