// Compiled into every GoogleTest program: no test makes a sound or asks a resolver for a name,
// whatever the calling shell has set. (ctest's discovered tests get only one ENVIRONMENT entry
// through gtest_discover_tests, so these defaults live here.)
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("ZEB_AUDIO_OUTPUT", "null", 0);
        setenv("ZEB_REACHABILITY_HOST", "127.0.0.1", 0);
    }
};

const TestEnvironment g_testEnvironment;

}  // namespace
