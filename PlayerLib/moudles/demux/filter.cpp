#include "filter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "byte_reader.h"
#include "crc32_mpeg.h"
#include "ks_lock.h"
#include "ks_task.h"
#include "ts_buffer.h"
#include "ts_packet.h"

namespace {

constexpr u32 kPacketSize = zeb::ts::kPacketSize;
constexpr u32 kPidCount = FILTER_MAX_PID + 1;
constexpr u32 kKindFree = 0;
constexpr u32 kKindSection = 2;
constexpr u32 kKindPes = 3;

// A running section is at most 4095 bytes before a packet adds at most 184, so 4284 bytes always
// hold it; a section of any 12-bit section_length (4098 bytes) fits.
constexpr u32 kSectionBufferSize = 4284;
constexpr u32 kMaxRunningSection = 4095;
// Room beyond PES_packet_length + 6 so the last packet's bytes never need a second look.
constexpr u32 kPesHeadroom = 194;
// Bytes of a PES start needed to read its PES_packet_length.
constexpr u32 kPesHeadBytes = 6;
// No payload packet of the PID seen since the assembly started: counters are 0 to 15.
constexpr u32 kNoCounter = 0x10;

struct Filter_Slot_t {
    u32 kind = kKindFree;
    u32 enabled = 0;
    u8 values[FILTER_MASK_BYTES] = {};
    u8 masks[FILTER_MASK_BYTES] = {};
    u8 maskLength = 0;
    u8 crcCheck = 0;
    Filter_NotifyCallback_t callback = nullptr;
    void *user = nullptr;  // kept with the callback, never handed on
};

// One per PID with filters; the assembly is shared by all its slots.
struct Filter_PidEntry_t {
    // Kind of the slot the assembly state belongs to; a section buffer is no PES buffer.
    u32 assemblyKind = kKindFree;
    u32 lastCc = 0;
    // The last packet with payload, kept or not: its counter and payload.
    u32 lastPayloadCc = kNoCounter;
    u32 lastPayloadSize = 0;
    std::array<u8, kPacketSize> lastPayload;
    u32 length = 0;    // bytes held in buffer
    u32 capacity = 0;  // PES buffers only
    zeb::TsBuffer buffer;
    // The start of a PES packet whose PES_packet_length has not arrived yet.
    u8 pesHead[kPesHeadBytes] = {};
    u32 pesHeadFill = 0;
    std::array<Filter_Slot_t, FILTER_SLOTS_PER_PID> slots;

    void resetAssembly() {
        assemblyKind = kKindFree;
        buffer.reset();
        length = capacity = 0;
        pesHeadFill = 0;
        lastPayloadCc = kNoCounter;
    }
    bool inUse() const {
        return std::any_of(slots.begin(), slots.end(), [](const Filter_Slot_t &s) { return s.kind != kKindFree; });
    }
};

// Lock order: the filter-table lock is taken alone and never held while a callback runs.
struct FilterTable {
    KS_Sem_t lock = 0;
    std::array<std::unique_ptr<Filter_PidEntry_t>, kPidCount> map;
    // Mirrors "map[pid] is set", readable without the lock: packets of PIDs without filters, the bulk
    // of a multiplex, are passed over without locking. A filter opened meanwhile only misses the
    // packets that were already on their way, as it would with the lock.
    std::array<std::atomic<u8>, kPidCount> present{};
};

FilterTable &table() {
    // Built once and never destroyed: "Demux_Task" may still run while the process exits.
    alignas(FilterTable) static unsigned char storage[sizeof(FilterTable)];
    static FilterTable *instance = ::new (storage) FilterTable();
    return *instance;
}

std::once_flag g_initOnce;

struct TableLock : zeb::SemLock {
    TableLock() : zeb::SemLock(&table().lock) {}
};

// ---- sections ----

struct SplitResult {
    u32 consumed = 0;     // complete sections plus the stuffing after them
    u32 sectionsEnd = 0;  // end of the last complete section
};

// Walks the complete sections at the front of a buffer, calling onSection(offset, length) for each.
// A section_length of 0 or a section running past the buffer ends the walk; 0xFF after a section
// marks the rest as stuffing.
template <typename OnSection>
SplitResult walkSections(const u8 *data, u32 size, OnSection &&onSection) {
    SplitResult result;
    zeb::ByteReader r(data, size);
    while (r.remaining() > 3) {
        const u32 sectionLength = ((r.peek(1) & 0x0Fu) << 8) | r.peek(2);
        if (sectionLength == 0 || sectionLength + 3 > r.remaining()) break;
        const u32 offset = static_cast<u32>(r.position());
        r.skip(sectionLength + 3);
        onSection(offset, sectionLength + 3);
        result.consumed = result.sectionsEnd = static_cast<u32>(r.position());
        if (!r.atEnd() && r.peek() == 0xFF) {
            result.consumed = size;
            break;
        }
    }
    return result;
}

SplitResult splitSections(const u8 *data, u32 size) {
    return walkSections(data, size, [](u32, u32) {});
}

// What one packet completed: a buffer of whole sections, or up to two PES packets (the end of
// the running one and a short one that starts and ends in this packet).
struct Completed {
    u32 kind = kKindFree;
    std::array<zeb::TsBuffer, 2> buffers;
    std::array<u32, 2> lengths{};
    u32 count = 0;

    void add(zeb::TsBuffer buffer, u32 length) {
        buffers[count] = std::move(buffer);
        lengths[count] = length;
        ++count;
    }
};

void appendSection(Filter_PidEntry_t &e, const u8 *bytes, u32 n) {
    std::memcpy(e.buffer.get() + e.length, bytes, n);
    e.length += n;
}

void sectionStep(Filter_PidEntry_t &e, const zeb::ts::TsPacketView &h, const u8 *packet, Completed &out) {
    if (!h.hasPayload() || h.payloadOffset() >= kPacketSize) return;
    zeb::ByteReader payload(packet + h.payloadOffset(), kPacketSize - h.payloadOffset());
    u32 pointer = 0;
    if (h.payloadUnitStart()) {
        pointer = payload.u8();
        if (pointer >= payload.remaining()) return;
    }
    const bool continuous = e.length > 0 && h.continuityCounter() == ((e.lastCc + 1) & 0x0F);
    if (h.payloadUnitStart() && !continuous) {
        // A new section starts at the pointer; the tail of an earlier one before it is skipped.
        if (!e.buffer) e.buffer = zeb::allocateTsBuffer(kSectionBufferSize);
        e.length = 0;
        if (!e.buffer) return;
        e.lastCc = h.continuityCounter();
        payload.skip(pointer);
    } else if (e.length == 0) {
        return;
    } else {
        if (!continuous || e.length > kMaxRunningSection) {
            e.length = 0;
            return;
        }
        e.lastCc = h.continuityCounter();
        if (h.payloadUnitStart()) {
            // The pointer says where the running section must end. What is still incomplete
            // there claimed more bytes than the stream carries: drop it, so it cannot swallow the
            // sections that follow.
            appendSection(e, payload.bytes(pointer), pointer);
            e.length = splitSections(e.buffer.get(), e.length).sectionsEnd;
        }
    }
    const u32 rest = static_cast<u32>(payload.remaining());
    appendSection(e, payload.bytes(rest), rest);

    const u32 consumed = splitSections(e.buffer.get(), e.length).consumed;
    if (consumed == 0) return;
    const u32 remaining = e.length - consumed;
    zeb::TsBuffer next;
    if (remaining > 0) {
        next = zeb::allocateTsBuffer(kSectionBufferSize);
        if (next) std::memcpy(next.get(), e.buffer.get() + consumed, remaining);
    }
    out.kind = kKindSection;
    out.add(std::move(e.buffer), consumed);
    e.buffer = std::move(next);
    e.length = e.buffer ? remaining : 0;
}

bool maskMatches(const Filter_Slot_t &slot, const u8 *section, u32 length) {
    for (u32 k = 0; k < slot.maskLength; ++k) {
        if (k >= length) {
            // Bytes beyond the section can only match a mask that ignores them.
            if (slot.masks[k] != 0) return false;
            continue;
        }
        if (((section[k] ^ slot.values[k]) & slot.masks[k]) != 0) return false;
    }
    return true;
}

// ---- PES ----

u32 pesLength(const u8 *start) { return (static_cast<u32>(start[4]) << 8) | start[5]; }

void dropPes(Filter_PidEntry_t &e) {
    e.buffer.reset();
    e.length = e.capacity = 0;
    e.lastCc = 0xFF;
}

// Appends up to n bytes, as many as the buffer's capacity allows.
void appendPes(Filter_PidEntry_t &e, const u8 *bytes, u32 n) {
    const u32 take = std::min(n, e.capacity - e.length);
    std::memcpy(e.buffer.get() + e.length, bytes, take);
    e.length += take;
}

bool pesComplete(const Filter_PidEntry_t &e) {
    return e.buffer && e.length >= 7 && e.length >= pesLength(e.buffer.get()) + 6;
}

void deliverPes(Filter_PidEntry_t &e, Completed &out) {
    const u32 total = pesLength(e.buffer.get()) + 6;
    out.kind = kKindPes;
    out.add(std::move(e.buffer), total);
    e.length = e.capacity = 0;
    e.lastCc = 0;
}

// Opens the buffer of a PES packet from its first bytes, once PES_packet_length is known.
// A packet that ends inside these bytes is complete at once.
void startPes(Filter_PidEntry_t &e, const u8 *start, u32 n, Completed &out) {
    dropPes(e);
    e.pesHeadFill = 0;
    if (start[0] != 0 || start[1] != 0 || start[2] != 1) return;
    const u32 length = pesLength(start);
    if (length == 0) return;  // unbounded: never delivered
    e.buffer = zeb::allocateTsBuffer(length + kPesHeadroom);
    if (!e.buffer) return;
    e.capacity = length + kPesHeadroom;
    appendPes(e, start, n);
    if (pesComplete(e)) deliverPes(e, out);
}

void pesStep(Filter_PidEntry_t &e, const zeb::ts::TsPacketView &h, const u8 *packet, Completed &out) {
    if (!h.hasPayload()) return;
    if (h.payloadOffset() >= kPacketSize) {
        std::printf("Filter_GetPesPayload invalid packet, u32AdaptFieldLen:%d\n", h.adaptationLength());
        std::printf("[%s] invalid adaption length1\n", "Filter_PesCopyData");
        return;
    }
    zeb::ByteReader payload(packet + h.payloadOffset(), kPacketSize - h.payloadOffset());
    if (h.payloadUnitStart()) {
        // The packet start code, looked for from the payload start on.
        // Without one, the start is taken where fewer than four bytes remain.
        u32 skip = 0;
        while (payload.remaining() - skip > 3 &&
               !(payload.peek(skip) == 0 && payload.peek(skip + 1) == 0 && payload.peek(skip + 2) == 1)) {
            ++skip;
        }
        const u8 *tail = payload.bytes(skip);
        if (e.buffer) {
            if (e.length > 0) {
                appendPes(e, tail, skip);
                if (skip > 0) e.lastCc = h.continuityCounter();
            }
            if (pesComplete(e)) deliverPes(e, out); else dropPes(e);
        }
        const u32 startBytes = static_cast<u32>(payload.remaining());
        const u8 *start = payload.bytes(startBytes);
        if (startBytes >= kPesHeadBytes) {
            startPes(e, start, startBytes, out);
        } else {
            std::memcpy(e.pesHead, start, startBytes);
            e.pesHeadFill = startBytes;
        }
        return;
    }
    if (e.pesHeadFill > 0) {
        // The start packet ended before PES_packet_length: complete the head from this payload,
        // never taking more than it has.
        const u32 take = std::min<u32>(kPesHeadBytes - e.pesHeadFill, static_cast<u32>(payload.remaining()));
        std::memcpy(e.pesHead + e.pesHeadFill, payload.bytes(take), take);
        e.pesHeadFill += take;
        if (e.pesHeadFill < kPesHeadBytes) return;
        startPes(e, e.pesHead, kPesHeadBytes, out);
    }
    if (e.buffer && e.length < e.capacity) {
        const u32 rest = static_cast<u32>(payload.remaining());
        appendPes(e, payload.bytes(rest), rest);
        e.lastCc = h.continuityCounter();
        if (pesComplete(e)) deliverPes(e, out);
    }
}

// ---- dispatch ----

// A packet may be sent twice in a row, with the same continuity counter and payload. The copy
// carries nothing new, and taken as a packet of its own it would break the running section or
// double PES bytes. Only the payload is compared: a copy may carry a newer PCR.
bool isRepeatedPacket(Filter_PidEntry_t &e, const zeb::ts::TsPacketView &h, const u8 *packet) {
    // The counter does not advance without payload.
    if (!h.hasPayload() || h.payloadOffset() >= kPacketSize) return false;
    const u32 cc = h.continuityCounter();
    const u8 *payload = packet + h.payloadOffset();
    const u32 size = kPacketSize - h.payloadOffset();
    const bool repeated = cc == e.lastPayloadCc && !h.discontinuity() && size == e.lastPayloadSize &&
                          std::memcmp(payload, e.lastPayload.data(), size) == 0;
    e.lastPayloadCc = cc;
    e.lastPayloadSize = size;
    std::memcpy(e.lastPayload.data(), payload, size);
    return repeated;
}

struct ListedSlot {
    u32 handle;
    Filter_Slot_t slot;
};

void deliverSections(const ListedSlot *listed, u32 count, const Completed &done) {
    const u8 *data = done.buffers[0].get();
    const u32 size = done.lengths[0];
    // CRC results of the first sections, shared by the slots that ask for the check.
    constexpr u8 kUnknown = 0, kGood = 1, kBad = 2;
    std::array<u8, 64> crcState{};
    for (u32 i = 0; i < count; ++i) {
        const ListedSlot &l = listed[i];
        if (!l.slot.callback) continue;
        u32 ordinal = 0;
        walkSections(data, size, [&](u32 offset, u32 length) {
            const u8 *section = data + offset;
            const u32 index = ordinal++;
            if (!maskMatches(l.slot, section, length)) return;
            if (l.slot.crcCheck) {
                u8 state = index < crcState.size() ? crcState[index] : kUnknown;
                if (state == kUnknown) {
                    state = zeb::crc32Mpeg(section, length) == 0 ? kGood : kBad;
                    if (index < crcState.size()) crcState[index] = state;
                }
                if (state != kGood) return;
            }
            l.slot.callback(l.handle, section, length);
        });
    }
}

void deliverPesPackets(const ListedSlot *listed, u32 count, const Completed &done) {
    for (u32 i = 0; i < count; ++i) {
        const ListedSlot &l = listed[i];
        if (!l.slot.callback) continue;
        for (u32 b = 0; b < done.count; ++b) {
            const u8 *pes = done.buffers[b].get();
            const u32 size = done.lengths[b];
            if (size < 6 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1) continue;
            const u32 length = pesLength(pes);
            if (length == 0 || length + 6 > size) continue;
            l.slot.callback(l.handle, pes, length + 6);
        }
    }
}

// ---- slot operations ----

// Runs op on the slot named by handle when it is of the given kind; -1 otherwise.
template <typename Op>
int withSlot(u32 handle, u32 kind, Op &&op) {
    const u32 index = handle & 0xFFFF;
    const u32 pid = handle >> 16;
    if (index >= FILTER_SLOTS_PER_PID || pid > FILTER_MAX_PID) return -1;
    TableLock lock;
    if (!lock.held()) return -1;
    Filter_PidEntry_t *entry = table().map[pid].get();
    if (!entry || entry->slots[index].kind != kind) return -1;
    return op(*entry, entry->slots[index]);
}

int allocSlot(u32 *handle, u16 pid, u32 kind) {
    if (!handle) return -1;
    *handle = FILTER_INVALID_HANDLE;
    if (pid > FILTER_MAX_PID) return -1;
    TableLock lock;
    if (!lock.held()) return -1;
    FilterTable &t = table();
    std::unique_ptr<Filter_PidEntry_t> &entry = t.map[pid];
    if (!entry) {
        try {
            entry = std::make_unique<Filter_PidEntry_t>();
        } catch (const std::bad_alloc &) {
            return -1;
        }
        t.present[pid].store(1, std::memory_order_relaxed);
    }
    for (u32 index = 0; index < FILTER_SLOTS_PER_PID; ++index) {
        Filter_Slot_t &slot = entry->slots[index];
        if (slot.kind != kKindFree) continue;
        slot = Filter_Slot_t{};
        slot.kind = kind;
        entry->resetAssembly();
        *handle = FILTER_HANDLE(pid, index);
        return 0;
    }
    return -1;
}

int freeSlot(u32 handle, u32 kind) {
    const u16 pid = static_cast<u16>(handle >> 16);
    return withSlot(handle, kind, [pid](Filter_PidEntry_t &entry, Filter_Slot_t &slot) {
        slot.kind = kKindFree;
        slot.enabled = 0;
        if (!entry.inUse()) {
            FilterTable &t = table();
            t.present[pid].store(0, std::memory_order_relaxed);
            t.map[pid].reset();
        }
        return 0;
    });
}

int setEnabled(u32 handle, u32 kind, u32 enabled) {
    return withSlot(handle, kind, [enabled](Filter_PidEntry_t &, Filter_Slot_t &slot) {
        slot.enabled = enabled;
        return 0;
    });
}

int setNotify(u32 handle, u32 kind, Filter_NotifyCallback_t callback, void *user) {
    return withSlot(handle, kind, [callback, user](Filter_PidEntry_t &, Filter_Slot_t &slot) {
        slot.callback = callback;
        slot.user = user;
        return 0;
    });
}

}  // namespace

extern "C" {

int Filter_Initialize(void) {
    std::call_once(g_initOnce, [] { KS_OsSemCreate(&table().lock, "filterTable", 1); });
    return 0;
}

int Filter_AllocSectionFilter(u32 *handle, u16 pid) { return allocSlot(handle, pid, kKindSection); }
int Filter_AllocPesFilter(u32 *handle, u16 pid) { return allocSlot(handle, pid, kKindPes); }
int Filter_FreeSectionFilter(u32 handle) { return freeSlot(handle, kKindSection); }
int Filter_FreePesFilter(u32 handle) { return freeSlot(handle, kKindPes); }
int Filter_EnableSectionFilter(u32 handle) { return setEnabled(handle, kKindSection, 1); }
int Filter_DisableSectionFilter(u32 handle) { return setEnabled(handle, kKindSection, 0); }
int Filter_EnablePesFilter(u32 handle) { return setEnabled(handle, kKindPes, 1); }
int Filter_DisablePesFilter(u32 handle) { return setEnabled(handle, kKindPes, 0); }

int Filter_SetSectionNotify(u32 handle, Filter_NotifyCallback_t callback, void *user) {
    return setNotify(handle, kKindSection, callback, user);
}

int Filter_SetPesNotify(u32 handle, Filter_NotifyCallback_t callback, void *user) {
    return setNotify(handle, kKindPes, callback, user);
}

int Filter_SetSectionMask(u32 handle, const u8 *masks, const u8 *values, u32 length) {
    if (length > FILTER_MASK_BYTES || (length > 0 && (!masks || !values))) return -1;
    return withSlot(handle, kKindSection, [&](Filter_PidEntry_t &, Filter_Slot_t &slot) {
        if (length > 0) {
            std::memcpy(slot.masks, masks, length);
            std::memcpy(slot.values, values, length);
        }
        slot.maskLength = static_cast<u8>(length);
        return 0;
    });
}

int Filter_SetCrcCheck(u32 handle, u8 flag) {
    return withSlot(handle, kKindSection, [flag](Filter_PidEntry_t &, Filter_Slot_t &slot) {
        slot.crcCheck = flag;
        return 0;
    });
}

int FreeDemuxParser(u32 handle) {
    return withSlot(handle, kKindSection, [](Filter_PidEntry_t &, Filter_Slot_t &) { return 0; });
}

int Filter_StartSectionFilter(const Filter_SectionParam_t *param, u32 *handle) {
    if (!param || !handle) return -1;
    *handle = FILTER_INVALID_HANDLE;
    if (param->pairCount > FILTER_MASK_BYTES || (param->pairCount > 0 && !param->pairs)) return -1;
    u8 masks[FILTER_MASK_BYTES] = {};
    u8 values[FILTER_MASK_BYTES] = {};
    zeb::ByteReader pairs(param->pairs, 2u * param->pairCount);
    for (u32 i = 0; i < param->pairCount; ++i) {
        values[i] = pairs.u8();
        masks[i] = pairs.u8();
    }
    u32 allocated = FILTER_INVALID_HANDLE;
    if (Filter_AllocSectionFilter(&allocated, param->pid) != 0) return -1;
    Filter_SetSectionNotify(allocated, param->callback, nullptr);
    Filter_SetSectionMask(allocated, masks, values, FILTER_MASK_BYTES);
    Filter_SetCrcCheck(allocated, param->crcCheck);
    *handle = allocated;
    return Filter_EnableSectionFilter(allocated);
}

int Filter_StopSectionFilter(u32 handle) {
    if (Filter_DisableSectionFilter(handle) != 0) return -1;
    return Filter_FreeSectionFilter(handle);
}

int Filter_StartPesFilter(const Filter_PesParam_t *param, u32 *handle) {
    if (!param || !handle) return -1;
    if (Filter_AllocPesFilter(handle, param->pid) != 0) return -1;
    Filter_SetPesNotify(*handle, param->callback, nullptr);
    return Filter_EnablePesFilter(*handle);
}

int Filter_StopPesFilter(u32 handle) {
    if (Filter_DisablePesFilter(handle) != 0) return -1;
    return Filter_FreePesFilter(handle);
}

u32 Filter_GetCRC32(const u8 *data, i32 length) {
    if (!data || length <= 0) return 0xFFFFFFFFu;
    return zeb::crc32Mpeg(data, static_cast<size_t>(length));
}

void TSPacketCallbackDataGet(u32 size, const u8 *packet) {
    if (!zeb::ts::isTsPacket(packet, size)) return;
    const zeb::ts::TsPacketView h(packet);
    FilterTable &t = table();
    if (!t.present[h.pid()].load(std::memory_order_relaxed)) return;

    Completed done;
    std::array<ListedSlot, FILTER_SLOTS_PER_PID> listed;
    u32 count = 0;
    {
        TableLock lock;
        if (!lock.held()) return;
        Filter_PidEntry_t *entry = t.map[h.pid()].get();
        if (!entry) return;
        const auto first = std::find_if(entry->slots.begin(), entry->slots.end(), [](const Filter_Slot_t &s) {
            return s.enabled && (s.kind == kKindSection || s.kind == kKindPes);
        });
        if (first == entry->slots.end()) return;
        if (entry->assemblyKind != first->kind) {
            // Another kind of filter leads now (the one before was disabled): start over.
            entry->resetAssembly();
            entry->assemblyKind = first->kind;
        }
        if (isRepeatedPacket(*entry, h, packet)) return;
        if (first->kind == kKindSection) {
            sectionStep(*entry, h, packet, done);
        } else {
            pesStep(*entry, h, packet, done);
        }
        if (done.count == 0) return;
        // Only slots of the assembly's kind: a section filter never sees PES bytes as sections.
        for (u32 index = 0; index < FILTER_SLOTS_PER_PID; ++index) {
            const Filter_Slot_t &slot = entry->slots[index];
            if (slot.enabled && slot.kind == done.kind) listed[count++] = {FILTER_HANDLE(h.pid(), index), slot};
        }
    }
    if (done.kind == kKindSection) {
        deliverSections(listed.data(), count, done);
    } else {
        deliverPesPackets(listed.data(), count, done);
    }
}

}  // extern "C"
