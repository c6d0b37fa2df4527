#include "vcl/WineDialogFocus.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <windows.h>

namespace {

// A modal window whose own native window is not shown: the stand-in Qt keeps
// for a dialog that the system draws.
bool isStandInForSystemDialog(const QWindow *modal)
{
    return modal->handle() == nullptr || !IsWindowVisible(reinterpret_cast<HWND>(modal->winId()));
}

// Once no dialog is modal any more, the focus is given again, so that Qt sees
// the window it is on and makes it active.
void refocusAfterDialog(HWND window)
{
    constexpr int poll = 20;
    QTimer::singleShot(poll, [window] {
        if (QGuiApplication::modalWindow() != nullptr) {
            refocusAfterDialog(window);
            return;
        }
        if (IsWindow(window) && GetFocus() == window) {
            SetFocus(nullptr);
            SetFocus(window);
        }
    });
}

} // namespace

bool WineDialogFocus::underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool WineDialogFocus::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_SETFOCUS || GetAncestor(msg->hwnd, GA_ROOT) != msg->hwnd)
        return false;
    const QWindow *modal = QGuiApplication::modalWindow();
    if (modal == nullptr || !isStandInForSystemDialog(modal))
        return false;
    refocusAfterDialog(msg->hwnd);
    return true;
}
