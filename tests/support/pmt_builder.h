#pragma once
// PMT sections for tests: streams with their descriptors, and the descriptors the play task and the
// CA PMT read (language, teletext, subtitling, CA).

#include <algorithm>
#include <string>
#include <vector>

#include "ts_builder.h"

namespace zeb::test {

struct PmtStream {
    uint8_t streamType;
    uint16_t pid;
    Bytes descriptors;
};

// Sized before it is filled: GCC 12 at -O3 takes the growth of a two-byte vector by insert for an
// out-of-bounds copy (-Warray-bounds), as in the other builders below.
inline Bytes descriptor(uint8_t tag, const Bytes &body) {
    Bytes d(2 + body.size());
    d[0] = tag;
    d[1] = static_cast<uint8_t>(body.size());
    std::copy(body.begin(), body.end(), d.begin() + 2);
    return d;
}

inline Bytes join(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// ISO_639_language_descriptor with one entry (audio_type 0).
inline Bytes languageDescriptor(const std::string &code) {
    return descriptor(0x0A, {static_cast<uint8_t>(code[0]), static_cast<uint8_t>(code[1]),
                             static_cast<uint8_t>(code[2]), 0x00});
}

struct TeletextPageSpec {
    std::string language;
    uint8_t type;
    uint8_t magazine;
    uint8_t page;  // BCD
};

inline Bytes teletextDescriptor(const std::vector<TeletextPageSpec> &pages) {
    Bytes body;
    for (const TeletextPageSpec &p : pages) {
        body.insert(body.end(), p.language.begin(), p.language.begin() + 3);
        body.push_back(static_cast<uint8_t>((p.type << 3) | (p.magazine & 0x07)));
        body.push_back(p.page);
    }
    return descriptor(0x56, body);
}

struct SubtitlingSpec {
    std::string language;
    uint8_t type;
    uint16_t compositionPage;
    uint16_t ancillaryPage;
};

inline Bytes subtitlingDescriptor(const std::vector<SubtitlingSpec> &entries) {
    Bytes body;
    for (const SubtitlingSpec &e : entries) {
        body.insert(body.end(), e.language.begin(), e.language.begin() + 3);
        body.push_back(e.type);
        body.push_back(static_cast<uint8_t>(e.compositionPage >> 8));
        body.push_back(static_cast<uint8_t>(e.compositionPage));
        body.push_back(static_cast<uint8_t>(e.ancillaryPage >> 8));
        body.push_back(static_cast<uint8_t>(e.ancillaryPage));
    }
    return descriptor(0x59, body);
}

inline Bytes caDescriptor(uint16_t caSystemId, uint16_t caPid) {
    return descriptor(0x09, {static_cast<uint8_t>(caSystemId >> 8), static_cast<uint8_t>(caSystemId),
                             static_cast<uint8_t>(0xE0 | (caPid >> 8)), static_cast<uint8_t>(caPid)});
}

// The body of a PMT: PCR PID, program descriptors, streams (reserved bits set).
inline Bytes pmtBody(const Bytes &programDescriptors, const std::vector<PmtStream> &streams, uint16_t pcrPid = 0x0100) {
    Bytes body(4 + programDescriptors.size());
    body[0] = static_cast<uint8_t>(0xE0 | (pcrPid >> 8));
    body[1] = static_cast<uint8_t>(pcrPid);
    body[2] = static_cast<uint8_t>(0xF0 | (programDescriptors.size() >> 8));
    body[3] = static_cast<uint8_t>(programDescriptors.size());
    std::copy(programDescriptors.begin(), programDescriptors.end(), body.begin() + 4);
    for (const PmtStream &s : streams) {
        body.push_back(s.streamType);
        body.push_back(static_cast<uint8_t>(0xE0 | (s.pid >> 8)));
        body.push_back(static_cast<uint8_t>(s.pid));
        body.push_back(static_cast<uint8_t>(0xF0 | (s.descriptors.size() >> 8)));
        body.push_back(static_cast<uint8_t>(s.descriptors.size()));
        body.insert(body.end(), s.descriptors.begin(), s.descriptors.end());
    }
    return body;
}

inline Bytes pmtSection(uint16_t programNumber, uint8_t version, const Bytes &programDescriptors,
                        const std::vector<PmtStream> &streams) {
    return psiSection(0x02, programNumber, pmtBody(programDescriptors, streams), version);
}

// A scrambled service's PMT: program 1, version 1, one CA descriptor in the program loop, H.264 on
// 0x100, audio on 0x102 with a language and a CA descriptor.
inline Bytes scrambledServicePmt() {
    return pmtSection(1, 1, caDescriptor(0x0000, 0x0101),
                      {{0x1B, 0x0100, {}}, {0x0F, 0x0102, join({languageDescriptor("eng"), caDescriptor(0x0000, 0x0103)})}});
}

// The CA PMT APDU it becomes, sent for the first time.
inline Bytes scrambledServiceCaPmt() {
    return {0x9F, 0x80, 0x32, 0x1E, 0x03, 0x00, 0x01, 0xC3, 0x00, 0x07, 0x01, 0x09, 0x04, 0x00, 0x00, 0xE1, 0x01,
            0x1B, 0xE1, 0x00, 0x00, 0x00, 0x0F, 0xE1, 0x02, 0x00, 0x07, 0x01, 0x09, 0x04, 0x00, 0x00, 0xE1, 0x03};
}

}  // namespace zeb::test
