/*
 * Cuts the host's byte stream into frames and wraps the stick's answers in frames of the same
 * form. feed() gathers bytes in pending_, looks for a marker and waits until the announced APDU is
 * complete; parseApdu() then reads tag and length_field and passes private messages on to
 * parseSasAsyncMsg(). The sink is called only once the lengths agree; what fails is counted in
 * violations_ and dropped, and reading goes on behind it. The build functions keep no state.
 */
#include "frame_codec.h"

#include <algorithm>

namespace vstick {

namespace {

constexpr uint8_t kMarker[3] = {0x2F, 0x63, 0xFE};
constexpr size_t kHeadSize = 7;  // marker and u32 APDU length

// Firmware blocks declare a length_field 8 below the body they carry; the stick takes both.
constexpr uint64_t kBlockLengthShortfall = 8;

}  // namespace

// The low 7 bits of a first byte from 0x80 up give the number of length bytes: 82 01 2C is 300,
// and a lone 80 is 0.
bool readLengthField(zeb::ByteReader &in, uint64_t &length) {
    const uint8_t first = in.u8();
    if (first < 0x80) {
        length = first;
        return in.ok();
    }
    const unsigned count = first & 0x7F;
    if (count > 4) return false;
    uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i) value = (value << 8) | in.u8();
    length = value;
    return in.ok();
}

// Picks the shortest form that holds the value: 127 becomes 7F, 200 becomes 81 C8 and 300 becomes
// 82 01 2C.
void writeLengthField(zeb::ByteWriter &out, uint32_t length) {
    if (length < 0x80) {
        out.u8(static_cast<uint8_t>(length));
    } else if (length <= 0xFF) {
        out.u8(0x81).u8(static_cast<uint8_t>(length));
    } else if (length <= 0xFFFF) {
        out.u8(0x82).u16(static_cast<uint16_t>(length));
    } else if (length <= 0xFFFFFF) {
        out.u8(0x83).u24(length);
    } else {
        out.u8(0x84).u32(length);
    }
}

// The lengths nest from the inside out. With 4 data bytes message_len is 8 (tag, private_len,
// data), the body 11, the APDU 15 and the frame 22 bytes. The data may have at most 65531 bytes,
// or message_len no longer fits 16 bits.
std::vector<uint8_t> buildReplyFrame(uint16_t privateTag, const uint8_t *data, size_t size) {
    const auto privateLen = static_cast<uint16_t>(size);
    zeb::ByteWriter body;
    body.u8(0).u16(static_cast<uint16_t>(privateLen + 4)).u16(privateTag).u16(privateLen).bytes(data, privateLen);
    zeb::ByteWriter apdu;
    apdu.u24(kSasAsyncMsgTag);
    writeLengthField(apdu, static_cast<uint32_t>(body.size()));
    apdu.bytes(body.data().data(), body.size());
    zeb::ByteWriter frame;
    frame.bytes(kMarker, sizeof kMarker).u32(static_cast<uint32_t>(apdu.size())).bytes(apdu.data().data(), apdu.size());
    return frame.take();
}

uint16_t operatorCrc16(const uint8_t *data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<uint8_t> buildOperatorMessage(uint8_t destination, const std::vector<uint8_t> &body) {
    zeb::ByteWriter out;
    // Destination 1 with a body of 20 bytes gives 0x1014.
    out.u16(static_cast<uint16_t>((destination & 0x0F) << 12 | (body.size() & kMaxOperatorBody)));
    out.bytes(body.data(), body.size());
    out.u16(operatorCrc16(out.data().data(), out.size()));
    return out.take();
}

void HostFrameReader::clear() {
    pending_.clear();
    inJunk_ = false;
}

void HostFrameReader::noteJunk() {
    if (!inJunk_) ++violations_.badMarker;
    inJunk_ = true;
}

// A message's pointers lead into pending_, so the sink must not call feed() or clear() on this
// reader.
void HostFrameReader::feed(const uint8_t *bytes, size_t size, const Sink &sink) {
    if (size > 0) pending_.insert(pending_.end(), bytes, bytes + size);
    size_t pos = 0;
    while (pending_.size() - pos >= sizeof kMarker) {
        const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(pos);
        const auto found = std::search(begin, pending_.end(), std::begin(kMarker), std::end(kMarker));
        if (found == pending_.end()) break;
        if (found != begin) noteJunk();
        pos = static_cast<size_t>(found - pending_.begin());
        // The head is still incomplete: keep it from the marker on and try again with the next
        // write.
        if (pending_.size() - pos < kHeadSize) return compact(pos);
        zeb::ByteReader head(&pending_[pos + sizeof kMarker], 4);
        const uint32_t length = head.u32();
        // The shortest APDU is 4 bytes, a 3-byte tag and one length byte.
        if (length < 4 || length > kMaxHostApdu) {
            // Not a frame head after all: count it and look for the next marker behind it.
            ++violations_.lengthMismatch;
            // The bytes behind a false head belong to the same fault, so they don't count as a bad
            // marker too.
            inJunk_ = true;
            // Moves on by one byte only, so a real marker inside the supposed head is still found.
            pos += 1;
            continue;
        }
        if (pending_.size() - pos - kHeadSize < length) return compact(pos);
        inJunk_ = false;
        parseApdu(&pending_[pos + kHeadSize], length, sink);
        pos += kHeadSize + length;
    }
    // No marker in what is left: keep only a tail that may still become one.
    size_t keep = 0;
    const size_t left = pending_.size() - pos;
    // A write may end inside a marker: after 2F 63 both bytes stay, after a lone 2F one.
    if (left >= 2 && pending_[pending_.size() - 2] == kMarker[0] && pending_.back() == kMarker[1]) keep = 2;
    else if (left >= 1 && pending_.back() == kMarker[0]) keep = 1;
    if (left > keep) noteJunk();
    compact(pending_.size() - keep);
}

void HostFrameReader::compact(size_t from) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(from));
}

void HostFrameReader::parseApdu(const uint8_t *apdu, size_t size, const Sink &sink) {
    zeb::ByteReader in(apdu, size);
    const uint32_t tag = in.u24();
    uint64_t lengthField = 0;
    if (!readLengthField(in, lengthField)) {
        ++violations_.lengthMismatch;
        return;
    }
    HostMessage msg;
    msg.lengthField = apdu + 3;
    msg.lengthFieldSize = in.position() - 3;
    // Goes before the equality check below, because a firmware block may carry a length_field that
    // is 8 short.
    if (tag == kSasAsyncMsgTag) return parseSasAsyncMsg(in.current(), in.remaining(), lengthField, msg, sink);
    if (lengthField != in.remaining()) {
        ++violations_.lengthMismatch;
        return;
    }
    msg.apduTag = tag;
    msg.data = in.current();
    msg.size = in.remaining();
    sink(msg);
}

void HostFrameReader::parseSasAsyncMsg(const uint8_t *body, size_t size, uint64_t lengthField, HostMessage &msg,
                                       const Sink &sink) {
    zeb::ByteReader in(body, size);
    const uint8_t messageNb = in.u8();
    const uint16_t messageLen = in.u16();
    msg.isPrivate = true;
    msg.apduTag = kSasAsyncMsgTag;
    msg.privateTag = in.u16();
    const uint16_t privateLen = in.u16();
    if (!in.ok()) {
        ++violations_.lengthMismatch;
        return;
    }
    // A block with 4106 private bytes has a body of 4113; its length_field may say 4113 or 4105.
    msg.blockForm = messageNb == 0xFF && messageLen == 0xFFFF;
    const bool fieldOk = lengthField == size || (msg.blockForm && lengthField + kBlockLengthShortfall == size);
    const bool messageOk = msg.blockForm || messageLen == privateLen + 4u;
    if (!fieldOk || !messageOk || privateLen != in.remaining()) {
        ++violations_.lengthMismatch;
        return;
    }
    if (!msg.blockForm && messageNb != 0) {
        ++violations_.malformed;
        return;
    }
    msg.data = in.current();
    msg.size = privateLen;
    sink(msg);
}

}  // namespace vstick
