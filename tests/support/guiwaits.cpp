// Preloaded into a program under test, this records the waits on a
// QSemaphore that the program's main thread makes from outside Qt's core
// library: one line, "acquire N", appended to the file GUI_WAITS_LOG. Qt's
// image code (in its GUI library) waits that way for the pieces it hands to
// its thread pool, and a release there can write into the waiting thread's
// stack after that thread went on (see images/imagework.h). Those calls reach
// the semaphore through the dynamic linker, so these definitions take their
// place; the core library's calls of its own never do, and go unrecorded.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

class QSemaphore;

namespace {

void record(const char *what, int n)
{
    if (syscall(SYS_gettid) != getpid())
        return;
    const char *log = getenv("GUI_WAITS_LOG");
    if (!log || !*log)
        return;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %d\n", what, n);
    if (write(fd, line, size_t(length)) < 0) {
        // A line lost is a wait not counted: the test then sees too few.
    }
    close(fd);
}

template <typename Function>
Function next(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" {

void _ZN10QSemaphore7acquireEi(QSemaphore *semaphore, int n)
{
    static const auto real = next<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7acquireEi");
    record("acquire", n);
    real(semaphore, n);
}

bool _ZN10QSemaphore10tryAcquireEii(QSemaphore *semaphore, int n, int timeout)
{
    static const auto real = next<bool (*)(QSemaphore *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    record("tryAcquire", n);
    return real(semaphore, n, timeout);
}

} // extern "C"
