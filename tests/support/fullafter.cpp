// Preloaded into a program under test, this makes one file behave as if
// the disk filled up under it: once the file named FULL_AFTER_NAME (its last
// path component, in any folder) would grow past FULL_AFTER_BYTES, the write
// that crosses that point is cut short there and every later one fails with
// ENOSPC. Qt opens files with open64 (never open: it is built for large
// files) and writes them with write.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int kWatchedFds = 4096;
bool watched[kWatchedFds];

bool isWatchedName(const char *path)
{
    const char *name = getenv("FULL_AFTER_NAME");
    if (!name || !path)
        return false;
    const char *slash = strrchr(path, '/');
    return strcmp(slash ? slash + 1 : path, name) == 0;
}

int track(int fd, const char *path)
{
    if (fd >= 0 && fd < kWatchedFds)
        watched[fd] = isWatchedName(path);
    return fd;
}

template <typename Function>
Function next(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

using Open = int (*)(const char *, int, ...);

} // namespace

extern "C" {

int open64(const char *path, int flags, ...)
{
    static const Open real = next<Open>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return track(real(path, flags, mode), path);
}

ssize_t write(int fd, const void *data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (fd >= 0 && fd < kWatchedFds && watched[fd]) {
        const char *limit = getenv("FULL_AFTER_BYTES");
        const off_t room = (limit ? off_t(strtoll(limit, nullptr, 10)) : 0) - lseek(fd, 0, SEEK_CUR);
        if (room <= 0) {
            errno = ENOSPC;
            return -1;
        }
        if (off_t(size) > room)
            size = size_t(room);
    }
    return real(fd, data, size);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (fd >= 0 && fd < kWatchedFds)
        watched[fd] = false;
    return real(fd);
}

} // extern "C"
