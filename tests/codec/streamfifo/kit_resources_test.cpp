/*
 * Checks a lookup that turns a resource name into a function pointer, first by comparing the
 * pointers for known and unknown names, then by calling what it returns to allocate, free and
 * print.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit_resources.h"

namespace {

TEST(KitResources, LooksUpEachResourceByItsExactName) {
    const struct {
        const char *name;
        // The functions differ in signature, so they share this type for comparison only; a call
        // needs the cast back to the real type.
        mc_resource_fn function;
    } known[] = {
        {"malloc_ex", reinterpret_cast<mc_resource_fn>(&malloc_ex)},
        {"free_ex", reinterpret_cast<mc_resource_fn>(&free_ex)},
        {"err_printf_ex", reinterpret_cast<mc_resource_fn>(&err_printf_ex)},
        {"wrn_printf_ex", reinterpret_cast<mc_resource_fn>(&wrn_printf_ex)},
        {"inf_printf_ex", reinterpret_cast<mc_resource_fn>(&inf_printf_ex)},
    };
    int context = 0;
    for (const auto &k : known) {
        EXPECT_EQ(get_rc_ex(&context, k.name), k.function) << k.name;
        EXPECT_EQ(get_rc_ex2(k.name), k.function) << k.name;
    }
    // Near misses: "malloc" would pass a prefix match, "printf_ex" a suffix match, and the others
    // test case, a trailing space and emptiness.
    for (const char *unknown : {"malloc", "MALLOC_EX", "malloc_ex ", "", "printf_ex"}) {
        EXPECT_EQ(get_rc_ex(&context, unknown), nullptr) << '"' << unknown << '"';
        EXPECT_EQ(get_rc_ex2(unknown), nullptr) << '"' << unknown << '"';
    }
    EXPECT_EQ(get_rc_ex(nullptr, nullptr), nullptr);
}

TEST(KitResources, AllocatorAndPrintersWorkThroughTheLookup) {
    const auto allocate = reinterpret_cast<mc_malloc_ex_fn>(get_rc_ex(nullptr, "malloc_ex"));
    const auto release = reinterpret_cast<mc_free_ex_fn>(get_rc_ex(nullptr, "free_ex"));
    void *block = allocate(nullptr, 4096);
    // Stops here on null, before memset writes through it.
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 4096);
    release(nullptr, block);

    for (const char *name : {"err_printf_ex", "wrn_printf_ex", "inf_printf_ex"}) {
        const auto print = reinterpret_cast<mc_printf_ex_fn>(get_rc_ex(nullptr, name));
        const std::string longText(600, 'x');
        testing::internal::CaptureStdout();
        print(nullptr, "stream %d of %s", 3, "demux");
        print(nullptr, "%s", longText.c_str());
        // Each call ends in an added newline, and the 600-character text is cut to 511 before it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "stream 3 of demux\n" + std::string(511, 'x') + "\n")
            << name;
    }
}

}  // namespace
