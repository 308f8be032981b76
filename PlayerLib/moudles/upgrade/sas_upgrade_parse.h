#pragma once
// Readers of what the stick and the user interface hand the upgrade task. Each reads only within
// the bytes it is given; none keeps state of its own.

#include <array>

#include "ks_types.h"

namespace zeb::upgrade {

// Six words of a software record: [0] C, [1] A, [2] B, [3] sequence, [4] B again, [5] D.
using SoftwareRecord = std::array<u16, 6>;

// The stick type reply (tag 24): fixed-width hexadecimal text fields.
struct TypeReply {
    u16 type = 0;
    u16 a = 0;
    u16 b = 0;
    u16 c = 0;
    u8 flag = 0;
    u16 d = 0;  // only with at least 22 bytes and flag 1
};
constexpr u32 kTypeReplyMinSize = 18;
constexpr u32 kTypeReplyWithDSize = 22;
constexpr u16 kStickType = 0x0041;

// False for a reply under 18 bytes, which stores nothing.
bool parseTypeReply(const u8 *data, u32 length, TypeReply &out);

// The software sequence number in a stick information text: behind the first "##", the first
// '#'-delimited token, the number after its last '-' (at most three characters, as "%3d").
// False when there is none.
bool parseSoftwareSequence(const u8 *text, u32 length, u16 &sequence);

// Command 9's text of five decimal numbers separated by '#'; numbers not read stay 0.
std::array<int, 5> parseNewSoftwareParam(const u8 *text, u32 length);

// The loader dialogue's state that its requests change.
struct LoaderState {
    u8 command = 0;       // s_bRecLoaderCmd
    u32 dataOffset = 0;   // s_dwSWDataOffset
    u16 dataLength = 0;   // s_dwSWDataLen
    u32 errorCode = 0;    // s_dwErrorCode
};
constexpr u8 kLoaderCmdEnter = 1;
constexpr u8 kLoaderCmdData = 2;
constexpr u8 kLoaderCmdError = 11;

// A loader request (command 7). 0 parsed; -1 for no data, a request too short for the fields its
// form names, or a loader command 1 without its confirming byte 11.
int ParseUpgradeReqData(const u8 *data, u32 length, LoaderState &state);

// 1 when the new software is a newer version for this stick, else 0.
u8 CompareStickSWVersion(const SoftwareRecord &newSW, const SoftwareRecord &stickSW);

}  // namespace zeb::upgrade
