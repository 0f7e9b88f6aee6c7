// A program of the tests' own that crashes with SIGSEGV inside a function
// of its own, so that a test can see the backtrace of a crash arrive. It
// first prints more to its standard error than a failure message holds, as
// the preview prints Qt's warnings, ending with a line a test can look for.

#include <cstdio>

__attribute__((noinline)) void crashingProgramFaults()
{
    // Through a volatile pointer, so that the compiler keeps the store
    // instead of turning it into a trap of its own.
    int *volatile nowhere = nullptr;
    *nowhere = 1;
}

int main()
{
    for (int line = 1; line <= 64; ++line)
        std::fprintf(stderr, "crashingprogram: line %02d of what it prints before it crashes, to fill a message\n",
                     line);
    std::fprintf(stderr, "crashingprogram: the last line before the crash\n");
    crashingProgramFaults();
    return 0;
}
