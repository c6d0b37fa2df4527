#pragma once

#include <QTest>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

// Whether the tests run under Wine rather than on Windows itself.
inline bool underWine()
{
#if defined(Q_OS_WIN)
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Under Wine, Qt's file dialog never comes up on the offscreen platform: what
// goes through it is tested on Linux (and on Windows itself).
#define SKIP_FILE_DIALOG_UNDER_WINE()                                                                                  \
    do {                                                                                                               \
        if (underWine())                                                                                               \
            QSKIP("Qt's file dialog does not come up under Wine");                                                     \
    } while (false)
