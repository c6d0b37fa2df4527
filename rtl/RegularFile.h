#pragma once

#include <QString>

#include <cstdint>

// A regular file opened for reading, with what tells whether it changed while it
// was read. Devices, pipes and folders are refused as they are opened: a pipe
// with no writer cannot hold the window, and what was opened is what is
// checked, so nothing can be swapped in between. Every failure throws an
// Exception that names the file. One implementation for POSIX systems, one for
// Windows.
class RegularFile
{
public:
    // The size and the time of the last change, as the system keeps them.
    struct Status
    {
        std::int64_t size = 0;
        std::int64_t changed = 0; // in the system's own ticks: only ever compared
        bool operator==(const Status &) const = default;
    };

    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    [[nodiscard]] Status status() const;
    // Up to `count` bytes from `offset`: fewer at the end, none past it.
    [[nodiscard]] std::int64_t readAt(std::int64_t offset, char *into, std::int64_t count) const;

private:
    [[noreturn]] void refuse(const QString &reason) const;
    [[noreturn]] void refuseNotRegular() const;
    [[noreturn]] void failRead(const QString &reason) const;

    QString path_;
    std::intptr_t handle_ = -1;
};
