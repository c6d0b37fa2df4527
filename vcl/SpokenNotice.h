#pragma once

#include <QWidget>

// A line a screen reader speaks when it appears, for news that has no focus
// event of its own to ride on. It takes no room and draws nothing: what it
// says, the window shows sighted users by other means.
class SpokenNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit SpokenNotice(QWidget *parent);

    // Shows the notice anew with this text, which a screen reader then speaks.
    void say(const QString &text);
};
