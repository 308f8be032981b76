/*
 * Reads transport streams without libdvbpsi: whole files, single packet headers and the PES
 * packets of one PID. collectPes() parses each header, gathers the payloads from one unit start to
 * the next, and then checks length and PTS on the joined bytes.
 */
#include "ts_reader.h"

#include "byte_reader.h"
#include "ts_packet.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zeb::test {

std::vector<uint8_t> readBinary(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TsHeader parseHeader(const uint8_t *packet) {
    const zeb::ts::TsPacketView p(packet);
    if (!p.synced()) throw std::runtime_error("lost sync");
    TsHeader h{p.pid(), p.payloadUnitStart(), p.hasPayload(), p.continuityCounter(), {}, p.payloadOffset()};
    // An offset equal to the packet size is accepted, as it only means that no payload follows.
    if (h.payloadOffset > zeb::ts::kPacketSize) throw std::runtime_error("broken adaptation field");
    if (p.hasPcr()) h.pcr = p.pcr();
    return h;
}

std::vector<uint8_t> Pes::payload() const {
    ByteReader r(bytes.data(), bytes.size());
    // The ninth byte of a PES packet gives the length of the optional header fields after it. A
    // length that runs past the end yields an empty payload.
    r.skip(8);
    r.skip(r.u8());
    return r.ok() ? std::vector<uint8_t>(bytes.begin() + static_cast<long>(r.position()), bytes.end()) : std::vector<uint8_t>{};
}

std::vector<Pes> collectPes(const std::vector<uint8_t> &ts, uint16_t pid) {
    std::vector<Pes> out;
    std::optional<Pes> current;
    auto finish = [&]() {
        if (!current) return;
        ByteReader r(current->bytes.data(), current->bytes.size());
        r.skip(4);
        const size_t declared = r.u16();
        // A declared length excludes the first 6 bytes, and 0 means that none is given. Bytes
        // beyond it are cut, and a PES that falls short is dropped.
        if (declared && current->bytes.size() >= declared + 6) current->bytes.resize(declared + 6);
        if (r.ok() && (!declared || current->bytes.size() == declared + 6)) {
            ByteReader h(current->bytes.data(), current->bytes.size());
            h.skip(7);
            if (h.u8() & 0x80) {
                h.skip(1);
                const uint64_t a = h.u8(), b = h.u16(), c = h.u16();
                // The 33 PTS bits are split 3, 15 and 15, each group followed by a marker bit:
                // 0x21, 0x0001, 0x1C21 gives 3600.
                if (h.ok()) current->pts = (a >> 1 & 7) << 30 | (b >> 1) << 15 | c >> 1;
            }
            out.push_back(*current);
        }
        current.reset();
    };
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const TsHeader h = parseHeader(&ts[i]);
        if (h.pid != pid || !h.hasPayload) continue;
        if (h.unitStart) {
            finish();
            current = Pes{i / 188, i / 188, {}, {}};
        }
        // Payload before the first unit start belongs to a PES whose beginning is not in the data.
        if (!current) continue;
        current->bytes.insert(current->bytes.end(), ts.begin() + static_cast<long>(i + h.payloadOffset), ts.begin() + static_cast<long>(i + 188));
        current->lastPacket = i / 188;
    }
    // No further unit start follows the last PES, so it is closed here.
    finish();
    return out;
}

}  // namespace zeb::test
