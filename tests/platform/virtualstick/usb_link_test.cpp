// Enumeration, interfaces, hot-plug and hot reset of the virtual stick, seen through libusb 0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "stick_test_host.h"
#include "zeb_test.h"

using namespace vstick_test;
using Clock = std::chrono::steady_clock;

namespace {

// Fractional milliseconds on the steady clock, so a change of the system time can't disturb the
// bounds checked below.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls like the host's presence check until the stick is listed again; the time it took, or -1.
double waitForReturn(double limitMs) {
    // The count starts at this call, not when the stick left, so the callers' lower bounds sit a
    // little below the real absence. The result can run late by about one 10 ms sleep plus the
    // rescan that findStick() does on each pass. The -1 on timeout fails those lower bounds, so
    // callers need no check of their own.
    const auto start = Clock::now();
    while (msSince(start) < limitMs) {
        if (findStick()) return msSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Each test configures the stick from its own temporary directory before it opens anything. A
// failed configure is fatal in SetUp(), and the test body is then skipped.
class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vstick_configure(dir.path().c_str()), 0); }
    zeb::test::TempDir dir;
};

}  // namespace

TEST_F(UsbLinkTest, EnumeratesOneDeviceWithTheStickInterfacesAndEndpoints) {
    usb_init();
    // Has to come before the first scan: libusb 0.1 fills the bus list only in usb_find_busses().
    EXPECT_EQ(usb_get_busses(), nullptr) << "no bus before usb_find_busses";
    EXPECT_EQ(usb_find_busses(), 1);
    // The scan calls return the number of changes since the previous scan, not a total, so the
    // repeat gives 0 while the device is still listed.
    EXPECT_EQ(usb_find_devices(), 1);
    EXPECT_EQ(usb_find_devices(), 0) << "nothing changed since the last scan";
    struct usb_bus *bus = usb_get_busses();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->next, nullptr);
    struct usb_device *dev = bus->devices;
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->next, nullptr);
    EXPECT_EQ(dev->bus, bus);
    EXPECT_EQ(dev->descriptor.idVendor, kVendor);
    EXPECT_EQ(dev->descriptor.idProduct, kProduct);
    ASSERT_EQ(dev->descriptor.bNumConfigurations, 1);
    const usb_config_descriptor &config = dev->config[0];
    ASSERT_EQ(config.bNumInterfaces, 2);

    // The first two numbers are array positions, the third is the address on the wire. Bit 7 of an
    // address marks the direction to the host: 0x01 is written, 0x82 and 0x84 are read.
    struct Expected {
        int interface, endpoint;
        uint8_t address;
    } const endpoints[] = {{0, 0, 0x01}, {0, 1, 0x82}, {1, 0, 0x84}};
    for (const Expected &e : endpoints) {
        SCOPED_TRACE(e.address);
        const usb_interface &iface = config.interface[e.interface];
        ASSERT_EQ(iface.num_altsetting, 1);
        EXPECT_EQ(iface.altsetting[0].bInterfaceNumber, e.interface);
        // Fatal, because the next line indexes the endpoint array with this position.
        ASSERT_LT(e.endpoint, iface.altsetting[0].bNumEndpoints);
        const usb_endpoint_descriptor &ep = iface.altsetting[0].endpoint[e.endpoint];
        EXPECT_EQ(ep.bEndpointAddress, e.address);
        EXPECT_EQ(ep.bmAttributes & USB_ENDPOINT_TYPE_MASK, USB_ENDPOINT_TYPE_BULK);
        EXPECT_EQ(ep.wMaxPacketSize, 512);
    }
}

TEST_F(UsbLinkTest, InterfacesBelongToOneHandleAndTransfersNeedThem) {
    usb_init();
    struct usb_device *dev = findStick();
    ASSERT_NE(dev, nullptr);
    // Two handles on the same device record: claims are held per handle, so the second can be
    // refused what the first one has.
    usb_dev_handle *first = usb_open(dev);
    usb_dev_handle *second = usb_open(dev);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(usb_device(first), dev);

    char buf[188];
    EXPECT_EQ(usb_bulk_read(first, 0x82, buf, sizeof buf, 10), -ENOENT) << "interface 0 not claimed";
    EXPECT_EQ(usb_claim_interface(first, 0), 0);
    EXPECT_EQ(usb_claim_interface(first, 1), 0);
    EXPECT_EQ(usb_claim_interface(second, 0), -EBUSY);
    EXPECT_EQ(usb_claim_interface(first, 2), -ENOENT);
    EXPECT_STRNE(usb_strerror(), "");
    // The same read as before the claim now reaches the endpoint and runs out of time, as no
    // request was sent that could be answered. The two calls after it name endpoints the stick
    // doesn't have.
    EXPECT_EQ(usb_bulk_read(first, 0x82, buf, sizeof buf, 10), -ETIMEDOUT);
    EXPECT_EQ(usb_bulk_read(first, 0x83, buf, sizeof buf, 10), -ENOENT);
    EXPECT_EQ(usb_bulk_write(first, 0x02, buf, 4, 10), -ENOENT);

    // Interface 0 is handed over by an explicit release; interface 1 stays claimed, so that the
    // close below is what frees it.
    EXPECT_EQ(usb_release_interface(first, 0), 0);
    EXPECT_EQ(usb_claim_interface(second, 0), 0);
    EXPECT_EQ(usb_close(first), 0);
    EXPECT_EQ(usb_claim_interface(second, 1), 0) << "closing a handle releases its interfaces";
    EXPECT_EQ(usb_close(second), 0);
}

TEST_F(UsbLinkTest, UnplugWakesABlockedReadWithNoDeviceAtOnce) {
    // A slow stream: a packet every 0.75 s, so the stream read below blocks between packets.
    writeTs(dir.file("474000.ts"), 0x100, 100, 2000, 1);
    for (const int endpoint : {0x82, 0x84}) {
        SCOPED_TRACE(endpoint);
        // The first round ends with the stick unplugged, so the second can't open it without this.
        vstick_plug();
        TestHost host;
        ASSERT_TRUE(host.open());
        char buf[48128];
        // The stream endpoint needs a tune first, and its first packet has to be taken so that the
        // next read finds nothing due. The reply endpoint blocks by itself while no request is
        // outstanding.
        if (endpoint == 0x84) {
            ASSERT_TRUE(host.ask(tuneFrame(474000)));
            ASSERT_EQ(usb_bulk_read(host.handle(), 0x84, buf, sizeof buf, 1000), 188) << "the first packet";
        }
        auto read = std::async(std::launch::async, [&] {
            // The return time is taken in the reading thread, so a delay in fetching the result
            // isn't counted. The buffer belongs to this thread until get() returns.
            const int rc = usb_bulk_read(host.handle(), endpoint, buf, sizeof buf, 5000);
            return std::make_pair(rc, Clock::now());
        });
        // Gives the thread time to enter the read; otherwise it could start on a stick that is
        // already gone and prove nothing about waking.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto unplugged = Clock::now();
        vstick_unplug();
        const auto [rc, returned] = read.get();
        EXPECT_EQ(rc, -ENODEV);
        const double wokeAfterMs = std::chrono::duration<double, std::milli>(returned - unplugged).count();
        // At 2000 bit/s a packet of 1504 bits takes 752 ms, so about 650 ms remain until the next
        // one when the stick is pulled. A return within 100 ms can come neither from that packet
        // nor from the 5 s timeout.
        EXPECT_LT(wokeAfterMs, 100.0);
        EXPECT_EQ(findStick(), nullptr);
        EXPECT_EQ(usb_bulk_write(host.handle(), 0x01, buf, 16, 100), -ENODEV);
    }
}

TEST_F(UsbLinkTest, ReplugIsANewDeviceAndOldHandlesStayDead) {
    TestHost host;
    ASSERT_TRUE(host.open());
    struct usb_device *before = findStick();
    const unsigned generation = vstick_generation();
    vstick_unplug();
    // findStick() has just rescanned, so the departure is the only change left to count. The bus
    // itself stays listed, without devices.
    EXPECT_EQ(usb_find_devices(), 1) << "one device left";
    EXPECT_EQ(usb_get_busses()->devices, nullptr);
    EXPECT_EQ(usb_open(before), nullptr);
    vstick_plug();
    EXPECT_EQ(usb_find_devices(), 1) << "one device came";
    struct usb_device *after = findStick();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    // Reads the old record after its device has left, so records must outlive an unplug.
    EXPECT_NE(after->devnum, before->devnum);
    EXPECT_EQ(vstick_generation(), generation + 1);
    EXPECT_EQ(usb_open(before), nullptr) << "the old record belongs to a device that left";
    char buf[16];
    EXPECT_EQ(usb_bulk_read(host.handle(), 0x82, buf, sizeof buf, 100), -ENODEV);
    TestHost again;
    EXPECT_TRUE(again.open());
}

TEST_F(UsbLinkTest, HotResetLeavesTheBusAndReturnsAfterTheConfiguredAbsence) {
    vstick_set_reset_absence_ms(150);
    TestHost host;
    ASSERT_TRUE(host.open());
    // There is no file for this frequency, so nothing locks, but the stick still records the tune.
    // Without it the untuned check at the end would prove nothing.
    ASSERT_TRUE(host.ask(tuneFrame(474000)));
    const unsigned generation = vstick_generation();
    // 0x40 is a vendor request to the device without data; with request 0xA0 it triggers the
    // reset.
    EXPECT_EQ(usb_control_msg(host.handle(), 0x40, 0xA0, 0, 0, nullptr, 0, 100), 0);
    EXPECT_EQ(findStick(), nullptr) << "gone at once";
    char buf[16];
    EXPECT_EQ(usb_bulk_write(host.handle(), 0x01, buf, sizeof buf, 100), -ENODEV);
    const double back = waitForReturn(2000);
    // Below the configured 150 ms because the wait starts only after the reset, a rescan and a
    // failed write.
    EXPECT_GE(back, 100);
    EXPECT_LT(back, 1000);
    EXPECT_EQ(vstick_generation(), generation + 1);
    EXPECT_EQ(usb_bulk_read(host.handle(), 0x82, buf, sizeof buf, 10), -ENODEV) << "the old handle stays dead";
    unsigned khz = 1;
    EXPECT_EQ(vstick_current_tune(&khz, nullptr), 0) << "the reset stick comes back untuned";
    TestHost again;
    EXPECT_TRUE(again.open());
}

TEST_F(UsbLinkTest, HotResetDefaultAbsenceFitsTheHostsPolls) {
    // The host polls every 500 ms, at most 20 times: gone at the first two polls, back by the fourth.
    TestHost host;
    ASSERT_TRUE(host.open());
    EXPECT_EQ(usb_control_msg(host.handle(), 0x40, 0xA0, 0, 0, nullptr, 0, 100), 0);
    const double back = waitForReturn(4000);
    // With polls at 500, 1000, 1500 and 2000 ms, these bounds keep the stick away for the first
    // two and have it back for the fourth; the third may go either way.
    EXPECT_GE(back, 1400);
    EXPECT_LT(back, 2000);
}

TEST_F(UsbLinkTest, OtherControlRequestsStall) {
    TestHost host;
    ASSERT_TRUE(host.open());
    // The reset's request number with the direction bit turned to the host, then the reset's
    // direction with another number: both parts must match. A stall is reported as -EPIPE, and the
    // stick must still be plugged afterwards.
    EXPECT_EQ(usb_control_msg(host.handle(), 0xC0, 0xA0, 0, 0, nullptr, 0, 100), -EPIPE);
    EXPECT_EQ(usb_control_msg(host.handle(), 0x40, 0xA1, 0, 0, nullptr, 0, 100), -EPIPE);
    EXPECT_TRUE(vstick_is_plugged());
}

TEST_F(UsbLinkTest, AHaltedEndpointStallsUntilTheHostClearsIt) {
    EXPECT_EQ(vstick_halt_endpoint(0x83), -1) << "not one of the stick's endpoints";
    char buf[188];
    for (const int endpoint : {0x01, 0x82, 0x84}) {
        SCOPED_TRACE(endpoint);
        TestHost host;
        ASSERT_TRUE(host.open());
        const auto transfer = [&] {
            // A write of zero bytes exercises the endpoint without handing the stick any part of a
            // frame.
            return endpoint == 0x01 ? usb_bulk_write(host.handle(), endpoint, buf, 0, 100)
                                    : usb_bulk_read(host.handle(), endpoint, buf, sizeof buf, 10);
        };
        // The result without a halt differs between writing and reading, so it is recorded here
        // and expected again once the halt is cleared.
        const int idle = transfer();
        ASSERT_EQ(vstick_halt_endpoint(static_cast<unsigned>(endpoint)), 0);
        EXPECT_EQ(transfer(), -EPIPE);
        EXPECT_EQ(transfer(), -EPIPE) << "the halt stays";
        // This handle claims nothing, so its attempt to clear the halt must be refused.
        usb_dev_handle *other = usb_open(findStick());
        EXPECT_EQ(usb_clear_halt(other, static_cast<unsigned>(endpoint)), -ENOENT)
            << "a handle without the endpoint's interface";
        usb_close(other);
        EXPECT_EQ(usb_clear_halt(host.handle(), static_cast<unsigned>(endpoint)), 0);
        EXPECT_EQ(transfer(), idle);
    }

    // A blocked read wakes with the stall; the halt ends with the device.
    TestHost host;
    ASSERT_TRUE(host.open());
    auto read = std::async(std::launch::async, [&] { return usb_bulk_read(host.handle(), 0x82, buf, sizeof buf, 5000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(vstick_halt_endpoint(0x82), 0);
    EXPECT_EQ(read.get(), -EPIPE);
    vstick_unplug();
    vstick_plug();
    TestHost again;
    ASSERT_TRUE(again.open());
    // A timeout instead of a stall shows that the halt went with the old device, although nobody
    // cleared it. The first host still holds its dead handle, which must not keep the new one from
    // claiming the interfaces.
    EXPECT_EQ(usb_bulk_read(again.handle(), 0x82, buf, sizeof buf, 10), -ETIMEDOUT);
}
