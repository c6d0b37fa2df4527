/*
 * Opens a file by its path with POSIX calls, keeps the descriptor only if it belongs to a regular
 * file, and takes size, change time and bytes from that same descriptor until the destructor
 * closes it.
 */
#include "rtl/RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString &path)
    : path_(path)
{
    // Opened without waiting, a pipe with no writer returns at once and is refused below.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        refuse(qt_error_string(errno));
    struct stat opened = {};
    // The descriptor is checked, not the path. It is closed by hand here because a constructor
    // that throws never reaches its destructor.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        refuseNotRegular();
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    handle_ = descriptor;
}

RegularFile::~RegularFile()
{
    ::close(static_cast<int>(handle_));
}

RegularFile::Status RegularFile::status() const
{
    struct stat now = {};
    if (::fstat(static_cast<int>(handle_), &now) != 0)
        refuse(qt_error_string(errno));
    constexpr std::int64_t nanoseconds = 1'000'000'000;
    // Both parts go into one count: 2 s and 5 ns become 2000000005.
    return {now.st_size, now.st_mtim.tv_sec * nanoseconds + now.st_mtim.tv_nsec};
}

std::int64_t RegularFile::readAt(std::int64_t offset, char *into, std::int64_t count) const
{
    for (;;) {
        const ssize_t got =
            ::pread(static_cast<int>(handle_), into, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            failRead(qt_error_string(errno));
    }
}
