// A kernel driver bound to the stick's interfaces makes every claim fail until it is detached.
#include <gtest/gtest.h>

#include <usb.h>

#include <cstring>
#include <set>

#include "stick_test_support.h"
#include "usb_link.h"

extern "C" int __real_usb_claim_interface(usb_dev_handle *dev, int interface);

namespace {
// Interfaces a pretended driver holds. The wrappers below share this set: a detach takes the
// number out, and only then does a claim reach the real function.
std::set<int> g_boundInterfaces;
std::set<int> g_detached;
}  // namespace

extern "C" int __wrap_usb_get_driver_np(usb_dev_handle *, int interface, char *name, unsigned int size) {
    if (!g_boundInterfaces.count(interface)) return -61;  // ENODATA: no driver
    std::strncpy(name, "dvb_usb", size);
    return 0;
}

extern "C" int __wrap_usb_detach_kernel_driver_np(usb_dev_handle *, int interface) {
    g_detached.insert(interface);
    // erase gives 1 for a bound interface, so the first detach returns 0 and a repeated one -61.
    return g_boundInterfaces.erase(interface) ? 0 : -61;
}

extern "C" int __wrap_usb_claim_interface(usb_dev_handle *dev, int interface) {
    if (g_boundInterfaces.count(interface)) return -16;  // EBUSY
    return __real_usb_claim_interface(dev, interface);
}

namespace {

TEST(StickKernelDriver, BoundDriversAreDetachedBeforeTheClaim) {
    zeb::test::StickFolder folder;
    folder.configure();
    g_boundInterfaces = {0, 1};
    EXPECT_EQ(UsbStick_CheckStatus(), 1);
    EXPECT_EQ(g_detached, (std::set<int>{0, 1}));

    // With the stick closed, the next check has to claim the interfaces again; the detaches above
    // have already emptied g_boundInterfaces.
    ASSERT_EQ(Ucam_Close(), 0);
    g_detached.clear();
    EXPECT_EQ(UsbStick_CheckStatus(), 1);
    EXPECT_TRUE(g_detached.empty()) << "nothing to detach when no driver is bound";
}

}  // namespace
