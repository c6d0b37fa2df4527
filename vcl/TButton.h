#pragma once

#include <QPushButton>

#include <functional>

using TNotifyEvent = std::function<void(QObject *Sender)>;

// A push button whose click runs a plain C++ handler. Whatever the handler
// throws is caught here, before it can reach Qt's event delivery, and shown
// by the application's default error display.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent = nullptr);

    TNotifyEvent OnClick;

private:
    void dispatchClick();
};
