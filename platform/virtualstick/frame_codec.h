#pragma once
// The stick's side of the command channel: reassembles the host's frames (marker 2F 63 FE, u32
// APDU length, APDU) from the bytes written to endpoint 0x01, checks every length, and builds the
// reply frames that carry one private message in an SAS_async_msg. Written apart from the host's
// reader on purpose, so that each checks the other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "byte_reader.h"

namespace vstick {

constexpr uint32_t kSasAsyncMsgTag = 0x9F9A07;
constexpr uint32_t kEnterMenuTag = 0x9F8022;
constexpr uint32_t kCaPmtTag = 0x9F8032;

// Longest APDU the stick takes in one frame; a longer length is treated as a broken head.
constexpr uint32_t kMaxHostApdu = 16384;

struct Violations {
    uint32_t badMarker = 0;       // bytes that are not a frame where a frame should start
    uint32_t lengthMismatch = 0;  // frame, length_field and message lengths that disagree
    uint32_t malformed = 0;       // a complete frame whose content the stick does not accept
};

// One complete frame from the host.
struct HostMessage {
    bool isPrivate = false;      // an SAS_async_msg carrying a private message
    uint32_t apduTag = 0;        // the APDU tag
    uint16_t privateTag = 0;     // when isPrivate
    bool blockForm = false;      // message_nb and message_len were FF FF FF (firmware blocks)
    const uint8_t *data = nullptr;  // private data, or the APDU body; valid during the callback
    size_t size = 0;
    const uint8_t *lengthField = nullptr;  // the APDU's length_field as written, valid likewise
    size_t lengthFieldSize = 0;
};

class HostFrameReader {
public:
    using Sink = std::function<void(const HostMessage &)>;

    // Appends bytes written to the command endpoint and hands each complete frame to sink, in order.
    void feed(const uint8_t *bytes, size_t size, const Sink &sink);
    void clear();
    Violations &violations() { return violations_; }

private:
    void noteJunk();
    void compact(size_t from);  // drops the bytes before from
    void parseApdu(const uint8_t *apdu, size_t size, const Sink &sink);
    void parseSasAsyncMsg(const uint8_t *body, size_t size, uint64_t lengthField, HostMessage &msg, const Sink &sink);

    std::vector<uint8_t> pending_;
    bool inJunk_ = false;  // one junk run counts once, however many writes it spans
    Violations violations_;
};

// Reads an APDU length_field: one byte below 0x80, else 0x80 to 0x84 followed by 0 to 4 bytes.
// False when it is longer or runs past the data.
bool readLengthField(zeb::ByteReader &in, uint64_t &length);
void writeLengthField(zeb::ByteWriter &out, uint32_t length);

// The frame of a reply: SAS_async_msg {message_nb 0, message_len, private tag, private_len, data}.
std::vector<uint8_t> buildReplyFrame(uint16_t privateTag, const uint8_t *data, size_t size);

// An operator message (private tag 35): the destination (low 4 bits) and the body's 12-bit length
// in two bytes, the body, and the CRC-16 of all that, high byte first. The body must be below
// 4096 bytes.
constexpr uint16_t kOperatorMessageTag = 35;
constexpr size_t kMaxOperatorBody = 0x0FFF;
// The longest text of an operator text message: its body has 8 bytes before the text.
constexpr size_t kMaxOperatorText = kMaxOperatorBody - 8;
std::vector<uint8_t> buildOperatorMessage(uint8_t destination, const std::vector<uint8_t> &body);
// CRC-16/ARC (reflected 0x8005, initial 0), bit by bit: the stick's own, not the host's table.
uint16_t operatorCrc16(const uint8_t *data, size_t size);

}  // namespace vstick
