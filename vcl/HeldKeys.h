#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

// Keys pressed in a window while a piece of work it waits for goes on (a
// paste still arriving): held while it lasts, so that none acts on cells
// the work is about to write or is lost to a progress box, and once it is
// over handed on in order, as though pressed then: a key an action of the
// focused widget or its window answers to triggers it, any other goes to
// the focused widget. Clicks on the window meanwhile are dropped. Other
// windows (the progress box) take keys and clicks as ever.
class HeldKeys final : public QObject
{
public:
    explicit HeldKeys(QWidget *window);
    ~HeldKeys() override;
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;

    // Stops holding and hands the held keys on.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    QPointer<QWidget> window_;
    std::vector<Key> held_;
    bool holding_ = true;
};
