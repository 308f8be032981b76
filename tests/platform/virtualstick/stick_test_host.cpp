/*
 * Turns requests into the byte frames the stick expects, carries them over libusb, and cuts the
 * returning byte stream back into replies. A request is wrapped from the inside out: data, private
 * message, tagged unit with its length field, then marker and total size; takeFrame() unwraps
 * replies in the reverse order. TestHost must be opened before anything is sent or read. It keeps
 * unread bytes between calls, so one USB read may hold several replies and one reply may span
 * several reads. The functions at the end write the text and stream files that the stick reads.
 */
#include "stick_test_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace vstick_test {

namespace {

// Writes the high byte first and silently drops what does not fit: 0x1009 in 2 bytes gives 10 09,
// in 1 byte just 09.
void put(Bytes &out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reading past the end throws through at(), so a truncated frame cannot yield stray memory.
uint64_t get(const Bytes &in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | in.at(at + i);
    return v;
}

// Lengths below 128 stand alone; longer ones follow a byte 0x80 plus the number of length bytes.
// So 5 gives 05, 200 gives 81 C8 and 300 gives 82 01 2C. The length must stay below 65536.
void putLengthField(Bytes &out, size_t length) {
    if (length < 0x80) {
        put(out, length, 1);
    } else if (length < 0x100) {
        put(out, 0x81, 1);
        put(out, length, 1);
    } else {
        put(out, 0x82, 1);
        put(out, length, 2);
    }
}

// The four-byte size counts only the unit inside, not the 7 bytes put in front of it.
Bytes frameAround(const Bytes &apdu) {
    Bytes frame = {0x2F, 0x63, 0xFE};
    put(frame, apdu.size(), 4);
    frame.insert(frame.end(), apdu.begin(), apdu.end());
    return frame;
}

}  // namespace

// Rescans on each call, so a stick plugged or unplugged since the last one is noticed. usb_init
// must have run before. The device returned belongs to libusb and is not to be freed; the first
// match wins.
struct usb_device *findStick(uint16_t vendor, uint16_t product) {
    usb_find_busses();
    usb_find_devices();
    for (struct usb_bus *bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next)
            if (dev->descriptor.idVendor == vendor && dev->descriptor.idProduct == product) return dev;
    return nullptr;
}

Bytes apduFrame(uint32_t tag, const Bytes &body) {
    Bytes apdu;
    put(apdu, tag, 3);
    putLengthField(apdu, body.size());
    apdu.insert(apdu.end(), body.begin(), body.end());
    return frameAround(apdu);
}

Bytes privateFrame(uint16_t tag, const Bytes &data) {
    Bytes body = {0};
    // The outer length also covers the two-byte tag and the two-byte inner length, hence the 4. A
    // four-byte word with tag 17 gives 00, 00 08, 00 11, 00 04 and then the word.
    put(body, data.size() + 4, 2);
    put(body, tag, 2);
    put(body, data.size(), 2);
    body.insert(body.end(), data.begin(), data.end());
    return apduFrame(0x9F9A07, body);
}

// Takes exactly four characters and no terminator, so a shorter word must not be passed.
Bytes wordFrame(uint16_t tag, const char *word) { return privateFrame(tag, Bytes(word, word + 4)); }

Bytes tuneFrame(uint32_t khz, uint32_t plpWord, uint8_t bandwidth, uint8_t tunerType) {
    Bytes body;
    // The frame carries hertz in 32 bits: 474000 becomes 474000000, or 1C 40 AA 80.
    put(body, khz * 1000u, 4);
    put(body, 0, 4);
    put(body, plpWord, 4);
    body.push_back(bandwidth);
    body.push_back(tunerType);
    put(body, 0, 2);
    return privateFrame(3, body);
}

// The profile is cut to two bits and the id sits one byte below it: id 4 with profile 2 gives
// 0x02040000.
uint32_t plpWord(uint8_t id, uint8_t profile) { return (uint32_t{profile} & 3) << 24 | uint32_t{id} << 16; }

Bytes firmwareBlockFrame(uint32_t total, uint16_t count, uint16_t id, const uint8_t *data, uint16_t n) {
    Bytes apdu;
    put(apdu, 0x9F9A07, 3);
    const uint32_t value = n + 9u;
    // This sum picks the form of the length field, while the number stored in it is n + 9. For n =
    // 4096 that gives 82 10 09, for n = 1 just 0A.
    const uint32_t sizer = n + 18u;
    if (sizer < 128) {
        put(apdu, value & 0x7F, 1);
    } else if (sizer < 256) {
        put(apdu, 0x81, 1);
        put(apdu, value, 1);
    } else if (sizer < 65536) {
        put(apdu, 0x82, 1);
        put(apdu, value, 2);
    } else {
        put(apdu, 0x83, 1);
        put(apdu, value, 3);
    }
    put(apdu, 0xFFFFFF, 3);
    put(apdu, 0x1000, 2);
    // Counts the data and the 10 bytes of total, count, id and n that precede it.
    put(apdu, n + 10u, 2);
    put(apdu, total, 4);
    put(apdu, count, 2);
    put(apdu, id, 2);
    put(apdu, n, 2);
    apdu.insert(apdu.end(), data, data + n);
    return frameAround(apdu);
}

Bytes u32be(uint32_t v) {
    Bytes out;
    put(out, v, 4);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TestHost::~TestHost() { close(); }

bool TestHost::open(uint16_t vendor, uint16_t product) {
    usb_init();
    struct usb_device *dev = findStick(vendor, product);
    if (!dev) return false;
    handle_ = usb_open(dev);
    if (!handle_) return false;
    // Bytes left from an earlier connection must go, or they would be taken for the start of the
    // first new reply.
    pending_.clear();
    readSizes_.clear();
    return usb_claim_interface(handle_, 0) == 0 && usb_claim_interface(handle_, 1) == 0;
}

void TestHost::close() {
    // Makes repeated calls harmless, so the destructor may run after a test has closed the host
    // itself.
    if (!handle_) return;
    usb_release_interface(handle_, 0);
    usb_release_interface(handle_, 1);
    usb_close(handle_);
    handle_ = nullptr;
}

int TestHost::send(const Bytes &frame) {
    return usb_bulk_write(handle_, 0x01, reinterpret_cast<const char *>(frame.data()), static_cast<int>(frame.size()),
                          400);
}

std::optional<Reply> TestHost::ask(const Bytes &frame, int timeoutMs) {
    // A short write is recorded as a failure, but the reply is still waited for. What comes back
    // is the next frame in the stream, whatever its tag.
    EXPECT_EQ(send(frame), static_cast<int>(frame.size()));
    return reply(timeoutMs);
}

std::optional<Reply> TestHost::reply(int timeoutMs) {
    // The time limit covers the whole reply, however many reads it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered frames go first, so a second reply from an earlier read is returned without
        // touching the USB side, and lastResult_ keeps its old value.
        if (auto frame = takeFrame()) return frame;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        char buf[1024];
        // The timeout is held at 1 ms or more, so a deadline just passed still allows one short
        // read and no zero or negative value is handed on.
        lastResult_ = usb_bulk_read(handle_, 0x82, buf, sizeof buf, static_cast<int>(std::max<long long>(left, 1)));
        // Bytes of an unfinished frame stay in pending_, so a later call can complete it.
        if (lastResult_ <= 0) return std::nullopt;
        readSizes_.push_back(lastResult_);
        pending_.insert(pending_.end(), buf, buf + lastResult_);
    }
}

std::optional<Reply> TestHost::takeFrame() {
    // The size can be read only once the 3 marker bytes and its own 4 bytes are there.
    if (pending_.size() < 7) return std::nullopt;
    EXPECT_EQ(get(pending_, 0, 3), 0x2F63FEu) << "reply does not start with the marker";
    const size_t apduSize = get(pending_, 3, 4);
    if (pending_.size() < 7 + apduSize) return std::nullopt;
    const Bytes apdu(pending_.begin() + 7, pending_.begin() + 7 + static_cast<long>(apduSize));
    // The frame leaves the buffer before its contents are checked, so a faulty one is not parsed
    // again by the next call.
    pending_.erase(pending_.begin(), pending_.begin() + 7 + static_cast<long>(apduSize));
    EXPECT_EQ(get(apdu, 0, 3), 0x9F9A07u);
    size_t pos = 3;
    size_t length = apdu.at(pos++);
    if (length >= 0x80) {
        // The low seven bits give the number of length bytes: for 82 10 09 it is 2, and the length
        // is 0x1009.
        const int n = static_cast<int>(length & 0x7F);
        length = get(apdu, pos, n);
        pos += static_cast<size_t>(n);
    }
    EXPECT_EQ(length, apdu.size() - pos) << "length_field disagrees with the frame";
    EXPECT_EQ(apdu.at(pos), 0) << "message_nb";
    const size_t messageLen = get(apdu, pos + 1, 2);
    Reply r;
    r.tag = static_cast<uint16_t>(get(apdu, pos + 3, 2));
    const size_t privateLen = get(apdu, pos + 5, 2);
    EXPECT_EQ(messageLen, privateLen + 4);
    EXPECT_EQ(privateLen, apdu.size() - pos - 7);
    // The data follows 7 fixed bytes: one zero, the outer length, the tag and the inner length,
    // the last three of two bytes each.
    r.data.assign(apdu.begin() + static_cast<long>(pos) + 7, apdu.end());
    return r;
}

void writeTs(const std::string &path, uint16_t pid, uint32_t packets, double bitsPerSecond, uint32_t pcrEvery) {
    std::ofstream out(path, std::ios::binary);
    for (uint32_t i = 0; i < packets; ++i) {
        Bytes p = {0x47, static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid)};
        const bool pcr = pcrEvery > 0 && i % pcrEvery == 0;
        // 0x30 announces an adaptation field before the payload and 0x10 payload alone. The low
        // four bits are the continuity counter, which wraps after 15.
        p.push_back(static_cast<uint8_t>((pcr ? 0x30 : 0x10) | (i & 0x0F)));
        if (pcr) {
            // Bytes of the stream before this packet, in 27 MHz ticks at the fixture's rate.
            const auto ticks = static_cast<uint64_t>(i * 188.0 * 8.0 / bitsPerSecond * 27000000.0 + 0.5);
            // The PCR splits into a 90 kHz base and a remainder of 27 MHz ticks. Packet 10 at 1
            // Mbit/s starts at tick 406080, which gives base 1353 and remainder 180.
            const uint64_t base = ticks / 300, ext = ticks % 300;
            // Seven bytes follow: the flags byte, whose 0x10 announces a PCR, and the 6 bytes of
            // the PCR itself, made of 33 base bits, 6 set filler bits and 9 remainder bits.
            p.push_back(7);
            p.push_back(0x10);
            put(p, base << 15 | 0x3F << 9 | ext, 6);
        }
        // Padding to 184 leaves room for the four-byte packet number that completes the 188 bytes,
        // where packetNumber() looks for it.
        p.resize(184, 0xFF);
        put(p, i, 4);
        out.write(reinterpret_cast<const char *>(p.data()), static_cast<std::streamsize>(p.size()));
    }
}

// The pointer must refer to a whole packet of 188 bytes.
uint32_t packetNumber(const uint8_t *packet) {
    return uint32_t{packet[184]} << 24 | uint32_t{packet[185]} << 16 | uint32_t{packet[186]} << 8 | packet[187];
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// caller goes on to configure the stick. An existing file is replaced.
void writeText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace vstick_test
