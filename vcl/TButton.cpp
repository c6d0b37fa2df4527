#include "vcl/TButton.h"

#include "vcl/TApplication.h"

#include <exception>

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &TButton::dispatchClick);
}

void TButton::dispatchClick()
{
    if (!OnClick)
        return;
    std::exception_ptr error;
    try {
        OnClick(this);
    } catch (...) {
        error = std::current_exception();
    }
    // Shown outside the catch block: the box runs a nested event loop.
    if (error)
        TApplication::HandleException(error);
}
