#pragma once
// Shared by the slot table and the parsers of the PSI/SI module.

#include <array>
#include <mutex>
#include <optional>

#include "psisi.h"

namespace zeb::psisi {

constexpr u32 kTrace = PSISI_TRACE_MODULE;
constexpr u8 kNoTimer = 255;
constexpr u8 kVersionDone = 255;

constexpr u16 kPatPid = PSISI_PAT_PID;
constexpr u16 kNitPid = PSISI_NIT_PID;
constexpr u16 kSdtPid = PSISI_SDT_PID;
constexpr u16 kEitPid = 0x0012;
constexpr u16 kTimePid = 0x0014;

constexpr u8 kPatTable = PSISI_PAT_TABLE;
constexpr u8 kPmtTable = PSISI_PMT_TABLE;
constexpr u8 kNitActualTable = PSISI_NIT_ACTUAL_TABLE;
constexpr u8 kSdtActualTable = PSISI_SDT_ACTUAL_TABLE;
constexpr u8 kBatTable = 0x4A;
constexpr u8 kEitPfActualTable = 0x4E;
constexpr u8 kTdtTable = 0x70;
constexpr u8 kTotTable = 0x73;

// One open table. Guarded by its own lock; no code holds two slot locks at once.
struct TableSlot {
    TableSlot();

    std::mutex lock;
    bool inUse = false;
    u8 timer = kNoTimer;
    u16 pid = PSISI_PID_UNSET;
    std::array<u32, PSISI_SLOT_FILTERS> handles{};
    Filter_NotifyCallback_t callback = nullptr;
    u16 tableId = 0;
    u8 version = 0;
    u8 lastSection = 0;
    std::array<u8, 32> sectionFlags{};  // bit n of byte n / 8: section n of the current version received

    // Section bookkeeping of a long-form section, once it has been found whole.
    // A current section of a version other than the one collected starts a new collection; returns
    // true when the section is current and not yet received (and marks it received).
    bool takeSection(u8 sectionVersion, bool currentNext, u8 sectionNumber, u8 lastSectionNumber, bool &newVersion);
    // Every section 0 to lastSection of the version collected has been received.
    bool complete() const;
    void restartTimer() const;
};

// A slot found by a lookup, returned with its lock held.
struct LockedSlot {
    TableSlot &slot;
    std::unique_lock<std::mutex> guard;
};

std::optional<LockedSlot> lockSlotByHandle(u32 handle);

// Test seam: a table filter for which this returns true is refused as a full demultiplexer would
// refuse it (null: none). Called without a slot lock.
using FilterRefusal = bool (*)(u16 pid, u16 tableId);
void setFilterRefusal(FilterRefusal refusal);

// The parsers, run on the psisi task with the message's filter handle.
void ProcessPatTable(u32 handle, const u8 *section, u32 length);
void ProcessPmtTable(u32 handle, const u8 *section, u32 length);
void ProcessSdtTable(u32 handle, const u8 *section, u32 length);
void ProcessNitTable(u32 handle, const u8 *section, u32 length);
void ProcessTdtTable(const u8 *section, u32 length);
void ProcessTotTable(const u8 *section, u32 length);

// The PAT program list of the scan and the monitor (layout of the PAT notice).
void resetProgramList();

// Called after every TOT.
void notifyDateTimeChange();

// Whether the scan's SDT of the multiplex being read did not come (its filter timed out): then its
// PMTs make its services ones to list. Set by the time-out, cleared when an SDT filter opens or an
// SDT completes.
void setSdtMissing(bool missing);

}  // namespace zeb::psisi
