/*
 * Routes each click through TApplication::CallHandler to whatever OnClick holds at that moment.
 */
#include "vcl/TButton.h"

#include "vcl/TApplication.h"

TButton::TButton(QWidget *parent)
    : QPushButton(parent)
{
    connect(this, &QAbstractButton::clicked, this, &TButton::dispatchClick);
}

void TButton::dispatchClick()
{
    // Calling an empty std::function would throw.
    if (OnClick)
        TApplication::CallHandler([this] { OnClick(this); });
}
