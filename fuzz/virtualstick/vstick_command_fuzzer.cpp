// Arbitrary bytes written to the stick's command endpoint, cut into writes of a size the input
// chooses (its first byte; 0 writes the rest at once). The stick must never crash, whatever the
// host sends.

#include <usb.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vstick_control.h"

namespace {

std::string folder;
usb_dev_handle *handle = nullptr;
unsigned inputs = 0;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A folder with a plain and a DVB-T2 frequency, so that tune requests reach every answer form.
void makeFolder() {
    char templ[] = "/tmp/vstick-fuzz-XXXXXX";
    folder = ::mkdtemp(templ);
    std::atexit(removeFolder);
    std::ofstream(folder + "/stick.ini") << "[stick]\nfirmware_accept = never\nreply_coalesce = 1\n"
                                            "[482000]\nplps = 0:0, 1:1\n";
    std::vector<char> packet(188, char(0xFF));
    packet[0] = 0x47;
    for (const char *name : {"/474000.ts", "/482000-plp0.ts"}) std::ofstream(folder + name).write(packet.data(), 188);
}

bool openStick() {
    if (!vstick_is_plugged()) vstick_plug();
    usb_find_busses();
    usb_find_devices();
    for (usb_bus *bus = usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next) {
            if (handle) usb_close(handle);
            handle = usb_open(dev);
            return handle && usb_claim_interface(handle, 0) == 0 && usb_claim_interface(handle, 1) == 0;
        }
    }
    return false;
}

void drainReplies() {
    char buf[1024];
    while (usb_bulk_read(handle, 0x82, buf, sizeof buf, 1) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    makeFolder();
    vstick_configure(folder.c_str());
    usb_init();
    return openStick() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A frame left half-written by the last input is completed and passed over first, so each
    // input starts on a clean reader: no frame is longer than 16 KiB.
    static const std::vector<char> flush(16384 + 7, 0);
    if (usb_bulk_write(handle, 0x01, flush.data(), static_cast<int>(flush.size()), 100) < 0 && !openStick()) return 0;
    if (size == 0) return 0;
    const size_t step = data[0] == 0 ? size : data[0];
    for (size_t pos = 1; pos < size; pos += step) {
        const size_t n = std::min(step, size - pos);
        if (usb_bulk_write(handle, 0x01, reinterpret_cast<const char *>(data + pos), static_cast<int>(n), 100) < 0) break;
    }
    if (++inputs % 64 == 0) drainReplies();
    return 0;
}
