// A program built against the real libusb 0.1, run with the virtual stick preloaded: it must find
// the stick and get the answer to a reset request, as the player does in whole-program runs.

#include <usb.h>

#include <cstdio>
#include <cstring>

int main() {
    usb_init();
    usb_find_busses();
    usb_find_devices();
    usb_dev_handle *handle = nullptr;
    for (usb_bus *bus = usb_get_busses(); bus && !handle; bus = bus->next)
        for (struct usb_device *dev = bus->devices; dev && !handle; dev = dev->next)
            if (dev->descriptor.idVendor == 0x2f63 && dev->descriptor.idProduct == 0xfe01) handle = usb_open(dev);
    if (!handle || usb_claim_interface(handle, 0) != 0 || usb_claim_interface(handle, 1) != 0) {
        std::printf("no stick: %s\n", usb_strerror());
        return 1;
    }
    const unsigned char rest[] = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F, 0x9F, 0x9A, 0x07, 0x0B,
                                  0x00, 0x00, 0x08, 0x00, 0x01, 0x00, 0x04, 0x52, 0x45, 0x53, 0x54};
    const unsigned char answer[] = {0x2F, 0x63, 0xFE, 0x00, 0x00, 0x00, 0x0F, 0x9F, 0x9A, 0x07, 0x0B,
                                    0x00, 0x00, 0x08, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
    char buf[1024];
    if (usb_bulk_write(handle, 0x01, reinterpret_cast<const char *>(rest), sizeof rest, 400) != sizeof rest ||
        usb_bulk_read(handle, 0x82, buf, sizeof buf, 1000) != sizeof answer || std::memcmp(buf, answer, sizeof answer)) {
        std::printf("no answer to the reset request: %s\n", usb_strerror());
        return 1;
    }
    usb_close(handle);
    std::printf("preloaded stick answered\n");
    return 0;
}
