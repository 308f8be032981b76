#pragma once
// A minimal host for the virtual stick's tests: its own frame builders, written from the frame
// and message layouts byte by byte, a reply reader that checks every length it reads, and a
// writer of small transport-stream fixtures.

#include <usb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "vstick_control.h"

namespace vstick_test {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kVendor = 0x2f63;
constexpr uint16_t kProduct = 0xfe01;
constexpr uint32_t kNoPlpWord = 0xFFFF0000;

// The first device with the given ids on the rescanned buses, or nullptr.
struct usb_device *findStick(uint16_t vendor = kVendor, uint16_t product = kProduct);

// Frame {2F 63 FE, u32 APDU length, APDU} around an APDU {24-bit tag, length_field, body}.
Bytes apduFrame(uint32_t tag, const Bytes &body);
// SAS_async_msg {message_nb 0, u16 message_len, private message} in a frame.
Bytes privateFrame(uint16_t tag, const Bytes &data);
Bytes wordFrame(uint16_t tag, const char *word);
// Tag 3 with the 16-byte tune body: Hz, second parameter, PLP word, bandwidth, type 3, reserved.
// Tuner type 3 is DVB-T2; 0 a terrestrial multiplex without DVB-T2 information.
Bytes tuneFrame(uint32_t khz, uint32_t plpWord = kNoPlpWord, uint8_t bandwidth = 8, uint8_t tunerType = 3);
uint32_t plpWord(uint8_t id, uint8_t profile);
// One firmware block sdl_block_t, with its length_field of n + 9 sized by n + 18.
Bytes firmwareBlockFrame(uint32_t total, uint16_t count, uint16_t id, const uint8_t *data, uint16_t n);
Bytes u32be(uint32_t v);
Bytes concat(std::initializer_list<Bytes> parts);

struct Reply {
    uint16_t tag = 0;
    Bytes data;
};

class TestHost {
public:
    ~TestHost();
    // Scans, opens the stick and claims interfaces 0 and 1; false when any step fails.
    bool open(uint16_t vendor = kVendor, uint16_t product = kProduct);
    void close();
    usb_dev_handle *handle() const { return handle_; }

    // Whole write to endpoint 0x01; the libusb result.
    int send(const Bytes &frame);
    // Next complete reply frame, checking marker, lengths and the SAS_async_msg layout;
    // nothing when a read fails first (lastResult() holds its code).
    std::optional<Reply> reply(int timeoutMs = 1000);
    // send() then reply().
    std::optional<Reply> ask(const Bytes &frame, int timeoutMs = 1000);
    int lastResult() const { return lastResult_; }
    // The read sizes reply() saw.
    const std::vector<int> &readSizes() const { return readSizes_; }

private:
    std::optional<Reply> takeFrame();

    usb_dev_handle *handle_ = nullptr;
    Bytes pending_;
    int lastResult_ = 0;
    std::vector<int> readSizes_;
};

// A transport-stream fixture: packets of one PID, each carrying its number in its last four bytes,
// with a PCR every pcrEvery packets on a clock that makes the file run at bitsPerSecond.
void writeTs(const std::string &path, uint16_t pid, uint32_t packets, double bitsPerSecond, uint32_t pcrEvery = 10);
uint32_t packetNumber(const uint8_t *packet);

void writeText(const std::string &path, const std::string &text);

}  // namespace vstick_test
