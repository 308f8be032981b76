// The main of tests that run middleware tasks. The tasks never end: as in the program, they end
// with the process. So the process ends without running the static destructors of what a task may
// still be using (a command the test posted last may still be on its way).

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    _exit(result);
}
