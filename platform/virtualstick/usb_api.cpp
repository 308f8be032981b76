// The libusb 0.1 API over the virtual stick. Results follow libusb 0.1: byte counts, or negative
// errno values (-19 the device is gone, -110 time-out), with usb_strerror() describing the last
// failure of the calling thread.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stick.h"

using vstick::Stick;

struct usb_bus *usb_busses = nullptr;

namespace {

thread_local char lastError[128] = "";

int outcome(int result) {
    if (result < 0) std::snprintf(lastError, sizeof lastError, "%s", std::strerror(-result));
    return result;
}

Stick &stick() { return Stick::configured(); }

}  // namespace

extern "C" {

void usb_init(void) { stick(); }

void usb_set_debug(int) {}

int usb_find_busses(void) {
    const int changes = stick().findBusses();
    if (changes > 0) usb_busses = stick().busses();
    return changes;
}

int usb_find_devices(void) { return stick().findDevices(); }

struct usb_bus *usb_get_busses(void) { return stick().busses(); }

usb_dev_handle *usb_open(struct usb_device *dev) {
    usb_dev_handle *handle = stick().open(dev);
    if (!handle) outcome(-ENODEV);
    return handle;
}

int usb_close(usb_dev_handle *dev) { return outcome(stick().close(dev)); }

struct usb_device *usb_device(usb_dev_handle *dev) { return dev ? dev->device : nullptr; }

int usb_claim_interface(usb_dev_handle *dev, int interface) { return outcome(stick().claim(dev, interface)); }

int usb_release_interface(usb_dev_handle *dev, int interface) { return outcome(stick().release(dev, interface)); }

int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int) {
    return outcome(stick().bulkWrite(dev, ep, reinterpret_cast<const uint8_t *>(bytes), size));
}

int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout) {
    return outcome(stick().bulkRead(dev, ep, reinterpret_cast<uint8_t *>(bytes), size, timeout));
}

int usb_control_msg(usb_dev_handle *dev, int requesttype, int request, int, int, char *, int size, int) {
    return outcome(stick().control(dev, requesttype, request, size));
}

int usb_clear_halt(usb_dev_handle *dev, unsigned int ep) { return outcome(stick().clearHalt(dev, static_cast<int>(ep))); }

char *usb_strerror(void) { return lastError; }

// The rest of the 0.1 API, so that a preloaded stick never leaves the real library one of its
// records: the stick has one configuration, one setting per interface, no strings and no
// interrupt endpoints.
int usb_get_string(usb_dev_handle *, int, int, char *, size_t) { return outcome(-EPIPE); }
int usb_get_string_simple(usb_dev_handle *, int, char *, size_t) { return outcome(-EPIPE); }
int usb_get_descriptor_by_endpoint(usb_dev_handle *, int, unsigned char, unsigned char, void *, int) {
    return outcome(-EPIPE);
}
int usb_get_descriptor(usb_dev_handle *, unsigned char, unsigned char, void *, int) { return outcome(-EPIPE); }
int usb_interrupt_write(usb_dev_handle *, int, const char *, int, int) { return outcome(-ENOENT); }
int usb_interrupt_read(usb_dev_handle *, int, char *, int, int) { return outcome(-ENOENT); }
int usb_set_configuration(usb_dev_handle *, int configuration) { return outcome(configuration == 1 ? 0 : -EINVAL); }
int usb_set_altinterface(usb_dev_handle *, int alternate) { return outcome(alternate == 0 ? 0 : -EINVAL); }
int usb_resetep(usb_dev_handle *, unsigned int) { return 0; }
int usb_reset(usb_dev_handle *) { return outcome(-ENOSYS); }
int usb_get_driver_np(usb_dev_handle *, int, char *, unsigned int) { return outcome(-ENODATA); }
int usb_detach_kernel_driver_np(usb_dev_handle *, int) { return outcome(-ENODATA); }

}  // extern "C"
