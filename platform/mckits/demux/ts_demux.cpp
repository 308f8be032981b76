/*
 * Turns transport stream bytes, fed in pieces of any size, into program tables and elementary
 * stream chunks. feed finds the packet grid, packet checks each packet against the state kept for
 * its PID, and the payload goes on to section assembly (PAT, then PMTs) or to PES assembly. The
 * tables must be known before a caller can pick a stream for addStream; PIDs with neither a table
 * nor a sink are ignored. A PES payload is gathered in the PID's own buffer or written straight
 * into a window lent by the sink, and audio is cut into frames before it goes out. Whatever breaks
 * a unit ends in damage, after which the PID waits for its next unit start.
 */
#include "ts_demux.h"

#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "crc32_mpeg.h"
#include "psi_sections.h"
#include "ts_packet.h"

namespace mckit {

namespace stream_type = zeb::psi::stream_type;
namespace {

constexpr size_t kPacket = MP2DMUX_PACKET_SIZE;
// The size of the pieces an unbounded PES is cut into once that much payload has been gathered.
constexpr size_t kMaxChunk = MP2DMUX_MAX_CHUNK - 1;
// Limits the whole section with its 3 leading bytes, so the largest section_length taken is 4093;
// the 12-bit field could say 4095.
constexpr size_t kMaxSection = 4096;
constexpr uint8_t kSync = 0x47;

template <typename T, typename... Args>
T *make(const KitHeap *heap, Args &&...args) {
    void *p = heap->allocate(sizeof(T));
    return new (p) T(std::forward<Args>(args)...);
}

// Undoes make, with the same heap. The destructor runs first because members such as ByteBuffer
// give back their own storage in it.
template <typename T>
void destroy(const KitHeap *heap, T *p) {
    if (!p) return;
    p->~T();
    heap->release(p);
}

// PES stream ids whose header has no optional fields.
bool plainPesHeader(uint8_t streamId) {
    switch (streamId) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return true;
    default:
        return false;
    }
}

// The bytes of size that belong to a unit of which `have` bytes are gathered: none past a declared
// PES_packet_length.
size_t unitPart(size_t size, size_t declaredLength, size_t have) {
    // With a declared length of 100 and 90 bytes gathered, a payload of 184 bytes contributes 6 +
    // 100 - 90 = 16. have must not exceed 6 + declaredLength, or the unsigned difference wraps;
    // readPesHeader refuses headers that would break this.
    return declaredLength ? std::min(size, 6 + declaredLength - have) : size;
}

// Joins the 33 bits spread over five bytes as 3, 8, 7, 8 and 7 bits; the shifts drop the marker
// bits. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second at 90 kHz.
int64_t readPts(const uint8_t *p) {
    return (int64_t{(p[0] >> 1) & 7} << 30) | (int64_t{p[1]} << 22) | (int64_t{p[2] >> 1} << 15) |
           (int64_t{p[3]} << 7) | (p[4] >> 1);
}

}  // namespace

// Cuts an audio elementary stream into frames at their headers. The first frame starting in a PES
// takes the PES time, each later one the time before it plus a frame duration.
class AudioFramer {
public:
    AudioFramer(const KitHeap *heap, AudioFormat format)
        : format_(format), buffer_(heap), marks_(KitAllocator<Mark>(heap)) {}

    void push(uint16_t pid, const uint8_t *data, size_t size, int64_t time, ChunkSink *sink) {
        // Marked before the append, so that the offset is that of the first new byte. Frames may
        // start in one payload and end in another, and the marks tell which time applies.
        marks_.push_back(Mark{base_ + buffer_.size(), time, false});
        buffer_.append(data, size);
        cut(pid, sink);
    }

    // Bytes were lost: the frame being gathered goes, and the next one has to be found again.
    void discontinuity() {
        // Stream offsets keep counting over the dropped bytes, so they never run backwards.
        // Clearing lastTime_ stops times from being extrapolated across the gap.
        base_ += buffer_.size();
        buffer_.clear();
        marks_.clear();
        synced_ = false;
        lastTime_ = -1;
    }

private:
    // Where a pushed payload starts, counted like base_, and its time, -1 for none. used is set
    // once a frame has been timed under this mark, so the time is given out once.
    struct Mark {
        uint64_t offset;
        int64_t time;
        bool used;
    };

    bool pesStartsAt(uint64_t offset) const {
        for (const Mark &m : marks_)
            if (m.offset == offset) return true;
        return false;
    }

    // Must be called once per frame in stream order, since it moves lastTime_ on. With a mark at
    // time 2700000 and frames of 576000 ticks, the frames get 2700000, 3276000 and 3852000. A
    // frame begun before the newest mark falls under the older one and continues its count. The
    // time is -1 if neither a mark nor a previous frame with known duration helps.
    int64_t timeAt(uint64_t offset, const FrameHeader &header) {
        Mark *mark = nullptr;
        for (Mark &m : marks_)
            if (m.offset <= offset) mark = &m;
        int64_t time = -1;
        if (mark && !mark->used && mark->time >= 0) {
            time = mark->time;
        } else if (lastTime_ >= 0 && lastTicks_ > 0) {
            time = lastTime_ + lastTicks_;
        }
        if (mark) mark->used = true;
        lastTime_ = time;
        lastTicks_ = frameTicks(header);
        return time;
    }

    // Where the frame at pos ends together with the dependent substreams that follow it; 0 while
    // the bytes that decide it have not all come.
    size_t frameEnd(size_t pos, const FrameHeader &header) {
        // The caller has checked that the frame itself is complete. For AC-3 the header after it
        // must be seen as well, so the last frame in the buffer waits for more bytes: an
        // independent frame of 1536 bytes followed by a dependent one of 512 goes out as 2048
        // bytes once the header behind both is readable.
        size_t end = pos + header.length;
        if (format_ != AudioFormat::Ac3) return end;
        for (;;) {
            if (end == buffer_.size()) return 0;
            const FrameHeader next = readFrameHeader(format_, buffer_.data() + end, buffer_.size() - end, latm_);
            if (next.result == FrameHeader::NeedMore) return 0;
            if (next.result != FrameHeader::Valid || !next.dependent) return end;
            if (end + next.length > buffer_.size()) return 0;
            end += next.length;
        }
    }

    // Hands out each complete frame and leaves the rest for the next push, which reads the pending
    // header again. Running out of bytes breaks the loop without moving pos; bytes that cannot
    // start a frame are stepped over one at a time.
    void cut(uint16_t pid, ChunkSink *sink) {
        size_t pos = 0;
        const size_t size = buffer_.size();
        while (pos < size) {
            const uint8_t *p = buffer_.data() + pos;
            const FrameHeader h = readFrameHeader(format_, p, size - pos, latm_);
            if (h.result == FrameHeader::NeedMore) break;
            if (h.result == FrameHeader::Invalid || h.dependent) {
                // A dependent substream without its independent frame is of no use either.
                if (h.result == FrameHeader::Valid && synced_ && pos + h.length <= size) {
                    pos += h.length;
                    continue;
                }
                synced_ = false;
                ++pos;
                continue;
            }
            // While in sync, or at the start of a pushed payload, a valid header is accepted
            // without looking ahead.
            if (!synced_ && !pesStartsAt(base_ + pos)) {
                // Hunting: a header counts once the next frame's header agrees with it.
                const size_t next = pos + h.length;
                // sameStream is given no length, so the bytes of the next header must be in the
                // buffer before it is called.
                if (next + 6 > size) break;
                // The look-ahead works on a copy so that it cannot alter latm_ before that frame's
                // turn comes.
                LatmConfig probe = latm_;
                const FrameHeader n = readFrameHeader(format_, buffer_.data() + next, size - next, probe);
                if (n.result == FrameHeader::NeedMore) break;
                if (n.result != FrameHeader::Valid || !sameStream(format_, p, buffer_.data() + next)) {
                    ++pos;
                    continue;
                }
            }
            if (pos + h.length > size) break;
            const size_t end = frameEnd(pos, h);
            if (end == 0) break;
            synced_ = true;
            const int64_t time = timeAt(base_ + pos, h);
            sink->chunk(pid, buffer_.data() + pos, end - pos, time);
            pos = end;
        }
        buffer_.erase(0, pos);
        base_ += pos;
        // Marks before the buffer matter only as the latest one at or before its start.
        size_t keep = 0;
        while (keep + 1 < marks_.size() && marks_[keep + 1].offset <= base_) ++keep;
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<ptrdiff_t>(keep));
    }

    AudioFormat format_;
    ByteBuffer buffer_;
    KitVector<Mark> marks_;
    uint64_t base_ = 0;  // stream offset of buffer_[0]
    bool synced_ = false;
    int64_t lastTime_ = -1;
    int64_t lastTicks_ = 0;
    LatmConfig latm_;
};

// All that is known about one PID. Each state is allocated on its own and lives until the TsDemux
// is destroyed, so windows_ can hold pointers to it. psi and sink are independent roles, and psi
// wins when both are set.
struct TsDemux::PidState {
    PidState(const KitHeap *heap, uint16_t p) : pid(p), section(heap), pes(heap) {}

    uint16_t pid;

    bool ccKnown = false;
    uint8_t cc = 0;

    bool psi = false;
    bool sectionActive = false;
    ByteBuffer section;

    ChunkSink *sink = nullptr;
    EsInfo es;
    AudioFramer *framer = nullptr;
    bool pesActive = false;
    // payloadStart and declaredLength belong to the current unit only while this is true.
    bool headerRead = false;
    size_t payloadStart = 0;
    size_t declaredLength = 0;  // PES_packet_length; 0: runs to the next unit start
    int64_t time = -1;
    ByteBuffer pes;  // the header only while a window holds the payload
    // Memory lent by the sink, not owned. It is non-null just while this state is listed in
    // windows_, and windowFill stays within windowRoom.
    uint8_t *window = nullptr;
    size_t windowRoom = 0;
    size_t windowFill = 0;
};

TsDemux::TsDemux(const KitHeap *heap)
    : heap_(heap), windows_(KitAllocator<PidState *>(heap)), carry_(heap), programs_(KitAllocator<Program>(heap)),
      patSections_(KitAllocator<Bytes>(heap)) {
    carry_.reserve(2 * kPacket);
    // The PAT's PID needs its state from the start, because packet does not create states for PIDs
    // it meets.
    state(0).psi = true;
}

TsDemux::~TsDemux() {
    for (PidState *s : pids_) {
        if (!s) continue;
        destroy(heap_, s->framer);
        destroy(heap_, s);
    }
}

TsDemux::PidState &TsDemux::state(uint16_t pid) {
    if (!pids_[pid]) pids_[pid] = make<PidState>(heap_, heap_, pid);
    return *pids_[pid];
}

// Private data counts as audio only if its PMT entry carried an AC-3 descriptor. addStream gives a
// framer to exactly the streams called audio here.
int TsDemux::kindOf(const EsInfo &es) {
    switch (es.streamType) {
    case stream_type::kMpeg1Video: case stream_type::kMpeg2Video: case stream_type::kH264: case stream_type::kHevc:
        return MP2DMUX_KIND_VIDEO;
    case stream_type::kMpeg1Audio: case stream_type::kMpeg2Audio: case stream_type::kAacAdts:
    case stream_type::kAacLatm: case stream_type::kAc3: case stream_type::kEac3:
        return MP2DMUX_KIND_AUDIO;
    case stream_type::kPrivateData:
        return es.ac3Descriptor ? MP2DMUX_KIND_AUDIO : MP2DMUX_KIND_OTHER;
    default:
        return MP2DMUX_KIND_OTHER;
    }
}

// Replaces whatever stream the PID had. Its window is closed before the sink changes, and output
// begins at the next unit start because pesActive is cleared.
void TsDemux::addStream(const EsInfo &es, ChunkSink *sink) {
    PidState &s = state(es.pid);
    closeWindow(s);
    destroy(heap_, s.framer);
    s.framer = nullptr;
    s.es = es;
    s.sink = sink;
    s.pesActive = false;
    s.pes.clear();
    if (kindOf(es) == MP2DMUX_KIND_AUDIO) {
        // The default serves AC-3, E-AC-3 and private data with an AC-3 descriptor; the other
        // audio types are picked out below.
        AudioFormat format = AudioFormat::Ac3;
        if (es.streamType == stream_type::kMpeg1Audio || es.streamType == stream_type::kMpeg2Audio)
            format = AudioFormat::Mpeg;
        else if (es.streamType == stream_type::kAacAdts) format = AudioFormat::Adts;
        else if (es.streamType == stream_type::kAacLatm) format = AudioFormat::Loas;
        s.framer = make<AudioFramer>(heap_, heap_, format);
    }
}

// Clears each sink pointer, so the owner may destroy the sinks afterwards. Units still being
// gathered are discarded, while table assembly on the PIDs goes on.
void TsDemux::removeStreams() {
    for (PidState *s : pids_) {
        if (!s) continue;
        closeWindow(*s);
        destroy(heap_, s->framer);
        s->framer = nullptr;
        s->sink = nullptr;
        s->pesActive = false;
        s->pes.clear();
    }
}

bool TsDemux::psiComplete() const {
    if (!patKnown_) return false;
    // A PAT that lists no programs counts as complete, since all_of is true for an empty range.
    return std::all_of(programs_.begin(), programs_.end(), [](const Program &p) { return p.pmtKnown; });
}

void TsDemux::feed(const uint8_t *data, size_t size) {
    bytesFed_ += size;
    // Bytes left over from the last feed go first, topped up to two packets so that a sync byte
    // can be checked against the one after it.
    while (!carry_.empty() && size > 0) {
        // With 100 bytes carried over in sync, 276 are added, both packets are used and the buffer
        // is empty again; the rest is then read from data without copying.
        const size_t take = std::min(size, 2 * kPacket - carry_.size());
        carry_.append(data, take);
        data += take;
        size -= take;
        size_t pos = 0;
        while (carry_.size() - pos >= kPacket) {
            const uint8_t *p = carry_.data() + pos;
            if (p[0] == kSync && !synced_) {
                // While out of sync a sync byte needs a second one 188 bytes later, so a lone
                // packet is kept until more input comes.
                if (carry_.size() - pos == kPacket) break;  // its successor has not come yet
                synced_ = p[kPacket] == kSync;
            }
            if (p[0] == kSync && synced_) {
                packet(p);
                pos += kPacket;
            } else {
                synced_ = false;
                ++pos;
            }
        }
        carry_.erase(0, pos);
    }
    size_t pos = 0;
    while (size - pos >= kPacket) {
        const uint8_t *p = data + pos;
        if (p[0] == kSync && synced_) {
            packet(p);
            pos += kPacket;
            continue;
        }
        if (p[0] == kSync) {
            if (size - pos == kPacket) break;  // cannot check the next one yet
            if (p[kPacket] == kSync) {
                synced_ = true;
                packet(p);
                pos += kPacket;
                continue;
            }
        }
        synced_ = false;
        // The search starts after p, which has just failed. Without another sync byte in the data,
        // pos moves to the end and nothing is carried over.
        const void *next = std::memchr(p + 1, kSync, size - pos - 1);
        pos = next ? static_cast<size_t>(static_cast<const uint8_t *>(next) - data) : size;
    }
    // At most one packet's length is left here, which fits the storage reserved in the
    // constructor.
    carry_.append(data + pos, size - pos);
}

void TsDemux::packet(const uint8_t *p) {
    const zeb::ts::TsPacketView packet(p);
    PidState *s = pids_[packet.pid()];
    if (!s || (!s->psi && !s->sink)) return;
    // Tested before the other header fields are used; the stored counter is left as it was.
    if (packet.transportError()) {
        damage(*s);
        return;
    }
    const bool unitStart = packet.payloadUnitStart();
    const unsigned scrambling = packet.scrambling();
    const bool hasPayload = packet.hasPayload();
    const uint8_t cc = packet.continuityCounter();
    if (!packet.hasAdaptationField() && !hasPayload) return;
    const uint8_t *payload = p + 4;
    size_t size = kPacket - 4;
    bool discontinuity = false;
    if (packet.hasAdaptationField()) {
        const size_t length = packet.adaptationLength();
        // The header and the length byte take 5 of 188 bytes. With a payload the field may fill
        // 182, which leaves at least one payload byte; without one it must fill the remaining 183.
        if ((hasPayload && length > 182) || (!hasPayload && length != 183)) {
            damage(*s);
            return;
        }
        // An adaptation field of length 0 has no flags, and p[5] is then already payload.
        if (length > 0) discontinuity = p[5] & 0x80;
        payload = p + packet.payloadOffset();
        size = kPacket - packet.payloadOffset();
    }
    // Packets without payload do not advance the counter, so they leave before it is compared.
    if (!hasPayload) return;
    if (s->ccKnown && !discontinuity) {
        if (cc == s->cc) return;  // a repeated packet
        // The counter wraps from 15 to 0. After a gap this packet is still used: a unit start
        // begins afresh, and a continuation is ignored because damage has ended the unit.
        if (cc != ((s->cc + 1) & 0x0F)) damage(*s);
    }
    s->cc = cc;
    s->ccKnown = true;
    // Follows the counter update, so that clear packets after scrambled ones are not taken for a
    // gap.
    if (scrambling) {
        damage(*s);
        return;
    }
    if (s->psi) psiPayload(*s, payload, size, unitStart);
    else pesPayload(*s, payload, size, unitStart);
}

// Drops everything half gathered on the PID. pesActive is read for the framer before it is
// cleared, and window bytes are given up without a commit.
void TsDemux::damage(PidState &s) {
    s.sectionActive = false;
    s.section.clear();
    if (s.pesActive && s.framer) s.framer->discontinuity();
    closeWindow(s);
    s.pesActive = false;
    s.pes.clear();
}

void TsDemux::psiPayload(PidState &s, const uint8_t *p, size_t size, bool unitStart) {
    if (!unitStart) {
        if (s.sectionActive) sectionBytes(s, p, size);
        return;
    }
    const size_t pointer = p[0];
    if (pointer + 1 > size) {
        damage(s);
        return;
    }
    // The pointer bytes are the tail of the section begun earlier; what is still unfinished after
    // them is thrown away. sectionActive is set again below because stuffing or damage in the tail
    // may have cleared it.
    if (s.sectionActive) sectionBytes(s, p + 1, pointer);
    s.section.clear();
    s.sectionActive = true;
    sectionBytes(s, p + 1 + pointer, size - 1 - pointer);
}

void TsDemux::sectionBytes(PidState &s, const uint8_t *p, size_t size) {
    while (size > 0 && s.sectionActive) {
        if (s.section.empty() && p[0] == 0xFF) {  // stuffing to the packet's end
            s.sectionActive = false;
            return;
        }
        // The first 3 bytes are gathered to learn the length, then the rest. For a section_length
        // of 13 the rounds take 3 and 13 bytes, and the loop goes on, since another section may
        // follow directly.
        size_t want = 3;
        if (s.section.size() >= 3) {
            want = 3 + (((s.section[1] & 0x0F) << 8) | s.section[2]);
            if (want > kMaxSection) {
                damage(s);
                return;
            }
            if (want == 3) {  // section_length 0: nothing to hand out, and nothing more to take
                s.section.clear();
                continue;
            }
        }
        const size_t take = std::min(want - s.section.size(), size);
        s.section.append(p, take);
        p += take;
        size -= take;
        // A fill of exactly 3 is just the header, which is why want must exceed 3.
        if (s.section.size() == want && want > 3) {
            section(s.pid, s.section.data(), s.section.size());
            s.section.clear();
        }
    }
}

void TsDemux::section(uint16_t pid, const uint8_t *p, size_t size) {
    // PAT and PMT sections: long form, at least their fixed header and the CRC.
    if (size < 12 || !(p[1] & 0x80) || !(p[5] & 0x01)) return;
    // Run over a section including its own CRC field, the checksum of an intact section is 0.
    if (zeb::crc32Mpeg(p, size) != 0) return;
    if (pid == 0 && p[0] == 0x00) pat(p, size);
    else if (p[0] == 0x02) pmt(pid, p, size);
}

// Collects the sections of a PAT by number and builds the program list once none is missing. A
// repeat of the current version is ignored; a new version or another section count starts the
// collection over.
void TsDemux::pat(const uint8_t *p, size_t size) {
    const uint16_t tsid = static_cast<uint16_t>((p[3] << 8) | p[4]);
    const uint8_t version = (p[5] >> 1) & 0x1F;
    const uint8_t number = p[6], last = p[7];
    if (number > last) return;
    if (patKnown_ && version == patVersion_ && tsid == tsid_) return;
    if (pendingVersion_ != version || patSections_.size() != size_t{last} + 1) {
        patSections_.assign(size_t{last} + 1, Bytes(KitAllocator<uint8_t>(heap_)));
        pendingVersion_ = version;
    }
    // Entries of this section, with a leading 1 so that a section without entries still counts.
    Bytes &entries = patSections_[number];
    entries.assign(1, 1);
    // Leaves out the 8 header bytes and the CRC: a section of 16 bytes stores 4 bytes behind the
    // leading 1, which is one program.
    entries.insert(entries.end(), p + 8, p + size - 4);
    if (std::any_of(patSections_.begin(), patSections_.end(), [](const Bytes &b) { return b.empty(); })) return;

    KitVector<Program> programs{KitAllocator<Program>(heap_)};
    for (const Bytes &section : patSections_) {
        zeb::ByteReader reader(section.data() + 1, section.size() - 1);
        while (reader.remaining() >= 4) {
            const uint16_t programNumber = reader.u16();
            const uint16_t pid = reader.u16() & 0x1FFF;
            if (programNumber == 0) continue;  // the network PID
            if (std::any_of(programs.begin(), programs.end(), [&](const Program &q) { return q.number == programNumber; }))
                continue;
            Program program(heap_);
            program.number = programNumber;
            program.pmtPid = pid;
            // A program that keeps its number and PMT PID keeps its parsed PMT too, so a new PAT
            // version does not make it unknown again.
            for (const Program &old : programs_)
                if (old.number == programNumber && old.pmtPid == pid) program = old;
            programs.push_back(std::move(program));
        }
    }
    programs_ = std::move(programs);
    tsid_ = tsid;
    patVersion_ = version;
    patKnown_ = true;
    // No 5-bit version equals -1, so the next PAT to be collected starts with fresh sections.
    pendingVersion_ = -1;
    patSections_.clear();
    updatePsiPids();
}

void TsDemux::updatePsiPids() {
    // Starts at 1 so that PID 0 goes on carrying the PAT. The roles are cleared first and set
    // again from the new list, which drops PMT PIDs no longer named.
    for (size_t pid = 1; pid < pids_.size(); ++pid)
        if (pids_[pid]) pids_[pid]->psi = false;
    for (const Program &program : programs_) state(program.pmtPid).psi = true;
}

void TsDemux::pmt(uint16_t pid, const uint8_t *p, size_t size) {
    const uint16_t programNumber = static_cast<uint16_t>((p[3] << 8) | p[4]);
    const uint8_t version = (p[5] >> 1) & 0x1F;
    if (p[6] != 0 || p[7] != 0) return;  // a PMT is one section
    // Both number and PID must match, since several programs may share one PMT PID.
    auto program = std::find_if(programs_.begin(), programs_.end(),
                                [&](const Program &q) { return q.number == programNumber && q.pmtPid == pid; });
    if (program == programs_.end()) return;
    if (program->pmtKnown && program->pmtVersion == version) return;

    zeb::ByteReader reader(p + 8, size - 12);
    const uint16_t pcrPid = reader.u16() & 0x1FFF;
    reader.skip(reader.u16() & 0x0FFF);
    KitVector<EsInfo> streams{KitAllocator<EsInfo>(heap_)};
    while (reader.ok() && !reader.atEnd()) {
        EsInfo es;
        es.streamType = reader.u8();
        es.pid = reader.u16() & 0x1FFF;
        // The descriptors get a reader of their own, so a wrong length inside them cannot run into
        // the next stream's entry.
        zeb::ByteReader descriptors = reader.sub(reader.u16() & 0x0FFF);
        while (descriptors.remaining() >= 2) {
            const uint8_t tag = descriptors.u8();
            descriptors.skip(descriptors.u8());
            // AC-3 and enhanced AC-3 descriptors (EN 300 468), and their ATSC forms.
            if (tag == 0x6A || tag == 0x7A || tag == 0x81 || tag == 0xCC) es.ac3Descriptor = true;
        }
        streams.push_back(es);
    }
    // The program is changed only after the whole table has been read, so a malformed PMT leaves
    // the previous one in place.
    if (!reader.ok()) return;
    program->pcrPid = pcrPid;
    program->pmtVersion = version;
    program->streams = std::move(streams);
    program->pmtKnown = true;
}

void TsDemux::pesPayload(PidState &s, const uint8_t *p, size_t size, bool unitStart) {
    if (unitStart) {
        // An unbounded PES has no other end than the next unit start, so the previous unit goes
        // out here before its state is reset.
        finishPes(s);
        s.pes.clear();
        s.pesActive = true;
        s.headerRead = false;
        s.time = -1;
    }
    if (!s.pesActive) return;
    if (s.window) {
        if (fitsWindow(s, size)) {
            writeWindow(s, p, size);
            return;
        }
        // The unit has outgrown the window: its bytes move behind the header in pes and gathering
        // continues there.
        spill(s);
    }
    s.pes.append(p, size);
    // True from openWindow means the payload now lies in the window, and the unit may already be
    // finished.
    if (!s.headerRead && (!readPesHeader(s) || openWindow(s))) return;
    if (s.declaredLength) {
        if (s.pes.size() >= 6 + s.declaredLength) {
            s.pes.truncate(6 + s.declaredLength);
            finishPes(s);
        }
        return;
    }
    // An unbounded PES: hand out what can never fit one chunk.
    while (s.pes.size() - s.payloadStart >= kMaxChunk) {
        deliver(s, s.pes.data() + s.payloadStart, kMaxChunk);
        // The time belongs to the first piece; later pieces carry -1. The header stays at the
        // front of pes, which keeps payloadStart valid.
        s.time = -1;
        s.pes.erase(s.payloadStart, kMaxChunk);
    }
}

// Called again with each packet until the header is complete. False means either that more bytes
// are needed or that the unit was damaged; in the second case pesActive is already off.
bool TsDemux::readPesHeader(PidState &s) {
    const ByteBuffer &b = s.pes;
    if (b.size() < 6) return false;
    if (b[0] != 0 || b[1] != 0 || b[2] != 1) {
        damage(s);
        return false;
    }
    const uint8_t streamId = b[3];
    s.declaredLength = (b[4] << 8) | b[5];
    if (plainPesHeader(streamId)) {
        s.payloadStart = 6;
    } else {
        if (b.size() < 9) return false;
        if ((b[6] & 0xC0) != 0x80) {
            damage(s);
            return false;
        }
        const size_t headerLength = b[8];
        if (b.size() < 9 + headerLength) return false;
        s.payloadStart = 9 + headerLength;
        // Converts 90 kHz to 27 MHz: a PTS of 90000 becomes 27000000.
        if ((b[7] & 0x80) && headerLength >= 5) s.time = readPts(b.data() + 9) * 300;
    }
    // With a declared length of 3 and a header length of 5, the unit would end at byte 9 but its
    // payload start at 14.
    if (streamId == 0xBE || (s.declaredLength && s.declaredLength + 6 < s.payloadStart)) {
        damage(s);  // padding, or a header longer than the packet
        return false;
    }
    s.headerRead = true;
    return true;
}

// Tried once per unit, right after its header is complete. False leaves the unit in pes, to go out
// later through deliver.
bool TsDemux::openWindow(PidState &s) {
    // Audio is cut into frames first; a sink lends one window at a time.
    if (s.framer) return false;
    for (const PidState *holder : windows_) {
        if (holder->sink == s.sink) return false;
    }
    // Below the largest chunk, so an unbounded unit that reaches it has left the window.
    size_t room = 0;
    uint8_t *window = s.sink->window(kMaxChunk - 1, room);
    const uint8_t *payload = s.pes.data() + s.payloadStart;
    const size_t gathered = s.pes.size() - s.payloadStart;
    if (!window || room < gathered) return false;
    windows_.push_back(&s);
    s.window = window;
    s.windowRoom = room;
    s.windowFill = 0;
    // Must come before writeWindow, which may finish the unit there and then: finishPes adds pes
    // and windowFill, so the payload must not be counted in both.
    s.pes.truncate(s.payloadStart);  // keeps the storage: payload stays readable
    writeWindow(s, payload, gathered);
    return true;
}

bool TsDemux::fitsWindow(const PidState &s, size_t size) const {
    return unitPart(size, s.declaredLength, s.payloadStart + s.windowFill) <= s.windowRoom - s.windowFill;
}

// The caller must know that the unit's part fits, through fitsWindow or the room check in
// openWindow. A bounded unit is finished as soon as its last byte is in.
void TsDemux::writeWindow(PidState &s, const uint8_t *p, size_t size) {
    const size_t take = unitPart(size, s.declaredLength, s.payloadStart + s.windowFill);
    std::memcpy(s.window + s.windowFill, p, take);
    s.windowFill += take;
    if (s.declaredLength && s.payloadStart + s.windowFill == 6 + s.declaredLength) finishPes(s);
}

void TsDemux::spill(PidState &s) {
    // Done before closeWindow, which zeroes windowFill. pes holds just the header here, so the
    // bytes land at payloadStart.
    s.pes.append(s.window, s.windowFill);
    closeWindow(s);
}

void TsDemux::closeWindow(PidState &s) {
    if (!s.window) return;
    windows_.erase(std::find(windows_.begin(), windows_.end(), &s));
    s.window = nullptr;
    s.windowRoom = 0;
    s.windowFill = 0;
}

// Needed before anything else is written to the sink: the lent window is free space of the same
// fifo, and a chunk would overwrite the unit growing in it. Returning at once also matters because
// spill erases from windows_, which the loop is walking.
void TsDemux::release(const ChunkSink *sink, const PidState *writer) {
    for (PidState *holder : windows_) {
        if (holder != writer && holder->sink == sink) {
            spill(*holder);  // one window per sink: the loop ends here
            return;
        }
    }
}

void TsDemux::finishPes(PidState &s) {
    if (!s.pesActive) return;
    // While a window is open pes holds the header and windowFill the payload, so their sum is the
    // unit's length in both modes.
    if (!s.headerRead || (s.declaredLength && s.pes.size() + s.windowFill < 6 + s.declaredLength)) {
        damage(s);  // cut short: its end was lost
        return;
    }
    s.pesActive = false;
    if (s.window) {
        // Saved because closeWindow resets it. The payload stays in the sink's memory, and commit
        // needs just its size; an empty payload is not committed.
        const size_t size = s.windowFill;
        closeWindow(s);
        if (size > 0) s.sink->commit(s.pid, size, s.time);
    } else {
        deliver(s, s.pes.data() + s.payloadStart, s.pes.size() - s.payloadStart);
    }
    s.pes.clear();
}

void TsDemux::deliver(PidState &s, const uint8_t *payload, size_t size) {
    if (size == 0) return;
    // Comes before the framer as well, because push may write several chunks to the sink.
    release(s.sink, &s);
    if (s.framer) s.framer->push(s.pid, payload, size, s.time, s.sink);
    else s.sink->chunk(s.pid, payload, size, s.time);
}

}  // namespace mckit
