// A program of the tests' own that crashes with SIGSEGV inside a function
// of its own, so that a test can see the backtrace of a crash arrive.

__attribute__((noinline)) void crashingProgramFaults()
{
    // Through a volatile pointer, so that the compiler keeps the store
    // instead of turning it into a trap of its own.
    int *volatile nowhere = nullptr;
    *nowhere = 1;
}

int main()
{
    crashingProgramFaults();
    return 0;
}
