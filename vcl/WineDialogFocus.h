#pragma once

#include <QAbstractNativeEventFilter>

// Under Wine a window gets the keyboard only when the window manager offers
// it, and the offer that follows a closed file dialog comes while Qt still
// counts the dialog as modal: Qt then hands the focus to the dialog's hidden
// stand-in window, the keyboard goes nowhere, and no second offer comes.
// This filter keeps that focus on the window that was offered it, and tells
// Qt once the dialog is gone.
class WineDialogFocus : public QAbstractNativeEventFilter
{
public:
    // Whether the program runs under Wine rather than on Windows itself.
    [[nodiscard]] static bool underWine();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
};
