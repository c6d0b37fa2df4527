#include "rtl/RegularFile.h"

#include <QDir>

#include <windows.h>

namespace {

[[nodiscard]] HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

RegularFile::RegularFile(const QString &path)
    : path_(path)
{
    // Others may go on writing or replace the file meanwhile, as on other systems;
    // a change is told by status(). A pipe's other end is never waited for.
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder cannot be opened as a file at all: say what it is, as elsewhere.
        const DWORD attributes = ::GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            refuseNotRegular();
        refuse(qt_error_string(static_cast<int>(error)));
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        refuseNotRegular();
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

RegularFile::~RegularFile()
{
    ::CloseHandle(handleOf(handle_));
}

RegularFile::Status RegularFile::status() const
{
    BY_HANDLE_FILE_INFORMATION information = {};
    if (::GetFileInformationByHandle(handleOf(handle_), &information) == 0)
        refuse(qt_error_string(static_cast<int>(::GetLastError())));
    const auto wide = [](DWORD high, DWORD low) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
    };
    return {wide(information.nFileSizeHigh, information.nFileSizeLow),
            wide(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)};
}

std::int64_t RegularFile::readAt(std::int64_t offset, char *into, std::int64_t count) const
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    // One call reads at most 4 GiB, far more than a matrix file may hold.
    DWORD got = 0;
    if (::ReadFile(handleOf(handle_), into, static_cast<DWORD>(count), &got, &at) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        failRead(qt_error_string(static_cast<int>(error)));
    }
    return got;
}
