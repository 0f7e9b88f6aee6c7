// Preloaded into a program under test, this brings about one fault in the
// writing of one file: the file named WRITE_FAULT_NAME (its last path
// component, in any folder), or a hidden file written for it, whose name is
// that name between a leading "." and a "." and more (unless
// WRITE_FAULT_EXACT is set: then the name itself only). WRITE_FAULT_ACTION
// says which fault:
//   full   once the file would grow past WRITE_FAULT_BYTES, the write that
//          crosses that point is cut short there and every later one fails
//          with ENOSPC, as on a full disk;
//   kill   the write that crosses WRITE_FAULT_BYTES is cut short there and
//          the process is killed with SIGKILL, as a run ended from outside;
//   close  closing the file fails with EIO, once every byte was written;
//   take   just before the program claims that name, with the first hard
//          link made onto it or, where links are refused, the first
//          exclusive create of it, a file takes the name, as a run beside
//          the program would;
//   claim  the process is killed with SIGKILL once it has created that
//          name exclusively;
//   none   nothing but what WRITE_FAULT_LINKS brings.
// When the fault strikes, the file WRITE_FAULT_MARKER is created, so that a
// test can tell a fault that never came from one that did no harm. With
// WRITE_FAULT_LINKS set to "refused", a hard link from or onto such a name
// fails with EPERM, as on FAT and exFAT, which have none (onto a name that
// exists it fails with EEXIST there too: the kernel looks the name up
// first), and the file WRITE_FAULT_LINKS_MARKER is created when that
// strikes. Qt opens files with open64 (never open: it is built for large
// files), writes them with write, and the C++ library links names with link.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWatchedFds = 4096;
bool watched[kWatchedFds];

template <typename Function>
Function next(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

using Open = int (*)(const char *, int, ...);
using Write = ssize_t (*)(int, const void *, size_t);
using Close = int (*)(int);

Open realOpen()
{
    static const Open real = next<Open>("open64");
    return real;
}

Write realWrite()
{
    static const Write real = next<Write>("write");
    return real;
}

Close realClose()
{
    static const Close real = next<Close>("close");
    return real;
}

bool actionIs(const char *action)
{
    const char *set = getenv("WRITE_FAULT_ACTION");
    return strcmp(set && *set ? set : "full", action) == 0;
}

const char *lastComponent(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char *watchedName()
{
    const char *name = getenv("WRITE_FAULT_NAME");
    return name && *name ? name : nullptr;
}

// The name itself.
bool isExactName(const char *path)
{
    const char *name = watchedName();
    return name && path && strcmp(lastComponent(path), name) == 0;
}

// The name itself, or ".NAME." followed by anything.
bool isWatchedName(const char *path)
{
    const char *name = watchedName();
    if (!name || !path)
        return false;
    if (isExactName(path))
        return true;
    const char *exact = getenv("WRITE_FAULT_EXACT");
    if (exact && *exact)
        return false;
    const char *last = lastComponent(path);
    const size_t length = strlen(name);
    return last[0] == '.' && strncmp(last + 1, name, length) == 0 && last[length + 1] == '.';
}

void mark(const char *variable)
{
    const char *marker = getenv(variable);
    if (!marker || !*marker)
        return;
    const int fd = realOpen()(marker, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0)
        realClose()(fd);
}

void markStruck()
{
    mark("WRITE_FAULT_MARKER");
}

bool linksRefused()
{
    const char *set = getenv("WRITE_FAULT_LINKS");
    return set && strcmp(set, "refused") == 0;
}

// Writes the bytes as a new file, through the real calls.
void createFile(const char *path, const char *text)
{
    const int fd = realOpen()(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return;
    if (realWrite()(fd, text, strlen(text)) < 0) {
        // Nothing to do: the link that follows fails all the same.
    }
    realClose()(fd);
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

// The take action strikes once, at whichever step claims the name.
void takeOnce(const char *path)
{
    static bool taken = false;
    if (taken || !actionIs("take") || !isExactName(path))
        return;
    taken = true;
    createFile(path, "taken by another run\n");
    markStruck();
}

} // namespace

extern "C" {

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (exclusive)
        takeOnce(path);
    const int fd = realOpen()(path, flags, mode);
    if (fd >= 0 && fd < kWatchedFds)
        watched[fd] = (flags & O_ACCMODE) != O_RDONLY && isWatchedName(path);
    if (fd >= 0 && exclusive && actionIs("claim") && isExactName(path)) {
        markStruck();
        kill(getpid(), SIGKILL);
    }
    return fd;
}

ssize_t write(int fd, const void *data, size_t size)
{
    if (fd < 0 || fd >= kWatchedFds || !watched[fd] || !(actionIs("full") || actionIs("kill")))
        return realWrite()(fd, data, size);
    const char *limit = getenv("WRITE_FAULT_BYTES");
    const off_t room = (limit ? off_t(strtoll(limit, nullptr, 10)) : 0) - lseek(fd, 0, SEEK_CUR);
    if (off_t(size) <= room)
        return realWrite()(fd, data, size);
    markStruck();
    if (actionIs("kill")) {
        if (room > 0 && realWrite()(fd, data, size_t(room)) < 0) {
            // Killed all the same, with whatever reached the file.
        }
        kill(getpid(), SIGKILL);
    }
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return realWrite()(fd, data, size_t(room));
}

int close(int fd)
{
    const bool failing = fd >= 0 && fd < kWatchedFds && watched[fd] && actionIs("close");
    if (fd >= 0 && fd < kWatchedFds)
        watched[fd] = false;
    const int result = realClose()(fd);
    if (!failing || result != 0)
        return result;
    markStruck();
    errno = EIO;
    return -1;
}

int link(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("link");
    struct stat entry;
    if (linksRefused() && (isWatchedName(from) || isWatchedName(to)) && lstat(to, &entry) != 0) {
        mark("WRITE_FAULT_LINKS_MARKER");
        errno = EPERM;
        return -1;
    }
    if (!linksRefused())
        takeOnce(to);
    return real(from, to);
}

} // extern "C"
