/*
 * Decides what the scan tunes next on two levels: the frequencies of a fixed table, and the PLPs
 * recorded for each tuning in the plan's list. No position is kept here; each step reads the
 * current tuning or DVB-T2 side record from the PSI/SI module, finds it in the table or list and
 * goes on from there. The new choice is stored in that module before the lock request is sent, so
 * the following step starts from it. The table must be filled before the first step.
 */
#include "search_plan.h"

#include <algorithm>
#include <new>

#include "byte_reader.h"
#include "ks_trace.h"
#include "psisi.h"

namespace zeb::search {

namespace {

constexpr u8 kNoPlp = 0xFF;
constexpr u8 kBandwidthMhz = 8;

DefaultTuneTable g_stTuneBaseParam{};

// The PLP word counts too, so an entry must be looked up with the word it was recorded with; the
// same frequency with another word is another entry.
bool sameTuning(const TunerBaseParam_t &a, const TunerBaseParam_t &b) {
    return a.m_bBandwidth == b.m_bBandwidth && a.m_dwFrqn == b.m_dwFrqn && a.m_dwSecondParam == b.m_dwSecondParam &&
           a.m_dwPlpWord == b.m_dwPlpWord && a.m_bTunerType == b.m_bTunerType;
}

bool samePlp(const PlpEntry &entry, u8 plpId, u8 profile) { return entry.plpId == plpId && entry.profile == profile; }

// Every (PLP id, profile) pair of `record` occurs among `stored` (IsSameT2Param).
bool IsSameT2Param(const std::vector<PlpEntry> &stored, const std::vector<PlpEntry> &record) {
    // An empty record passes, and so does a longer `stored`, so the caller compares the sizes
    // first. The order of the pairs does not matter.
    return std::all_of(record.begin(), record.end(), [&](const PlpEntry &r) {
        return std::any_of(stored.begin(), stored.end(), [&](const PlpEntry &s) { return samePlp(s, r.plpId, r.profile); });
    });
}

void sendLock(const TunerBaseParam_t &tuning) { Tuner_SendCmd(TUNER_CMD_LOCK, &tuning, sizeof tuning); }

// The last table entry with a frequency.
const TunerBaseParam_t *lastTableEntry() {
    // A table not filled yet holds only zero frequencies and gives NULL, which IsFinishTuner takes
    // as finished; once filled, the answer is entry 39 at 786000 kHz.
    for (auto it = g_stTuneBaseParam.rbegin(); it != g_stTuneBaseParam.rend(); ++it) {
        if (it->m_dwFrqn != 0) return &*it;
    }
    return nullptr;
}

}  // namespace

const DefaultTuneTable &DefaultTuneParams() { return g_stTuneBaseParam; }

void InitDefaultTuneParam() {
    for (size_t i = 0; i < g_stTuneBaseParam.size(); ++i) {
        TunerBaseParam_t &entry = g_stTuneBaseParam[i];
        entry = TunerBaseParam_t{};
        entry.m_dwFrqn = kFirstFrequencyKhz + kChannelStepKhz * static_cast<u32>(i);
        entry.m_dwPlpWord = TUNER_PLP_NONE;
        entry.m_bBandwidth = kBandwidthMhz;
        entry.m_bTunerType = TUNER_TYPE_DVBT2;
    }
}

int IsSameTunerBaseParam(const TunerBaseParam_t *node, const TunerBaseParam_t &tuning) {
    if (!node) {
        diag_printf_error(kTraceModule, "IsSameTunerBaseParam()- invalid parameters. \r\n");
        return 0;
    }
    return sameTuning(*node, tuning) ? 1 : 0;
}

u32 PlpWordOf(u32 word, u8 plpId, u8 profile) {
    // Bits 16 to 23 take the PLP id, bits 24 and 25 the profile, and the bits above become 0: word
    // 0x1234, id 5 and profile 1 give 0x01051234.
    return (word & 0xFFFFu) | (static_cast<u32>(plpId) << 16) | (static_cast<u32>(profile & 3u) << 24);
}

bool GetTunerPara(const u8 *answer, u32 length, TunerParamNode &out) {
    ByteReader in(answer, length);
    in.skip(kLockAnswerResultSize);
    out.tuning.m_dwFrqn = in.u32();
    out.tuning.m_dwSecondParam = in.u32();
    out.tuning.m_dwPlpWord = in.u32();
    out.tuning.m_bBandwidth = in.u8();
    const u8 count = in.u8();
    if (!in.ok()) return false;
    out.plps.clear();
    // Each pair takes 2 bytes, so a count of 3 with only 5 bytes left yields no PLPs rather than a
    // partial list; the tuning read above is still delivered.
    if (count == 0 || in.remaining() < 2u * count) return true;
    out.plps.resize(count);
    for (PlpEntry &entry : out.plps) {
        entry.plpId = in.u8();
        entry.profile = in.u8();
    }
    return true;
}

bool readCurrentTuning(TunerBaseParam_t &out, const char *failureText) {
    if (PSISI_GetCurTunerPara(&out) == 0) return true;
    diag_printf_error(kTraceModule, "%s", failureText);
    return false;
}

int IsFinishTuner() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "IsFinishTuner()- failed to get current tuner parameters.\r\n")) {
        return 1;
    }
    const TunerBaseParam_t *last = lastTableEntry();
    // Only the frequency is compared. One that is not in the table gives 0 here, and
    // SendNextTunerParam then answers -1.
    return !last || current.m_dwFrqn == last->m_dwFrqn ? 1 : 0;
}

int SendNextTunerParam() {
    TunerBaseParam_t current{};
    if (!readCurrentTuning(current, "SendNextTunerParam()- failed to get next search parameters. \r\n")) {
        return -1;
    }
    const auto at = std::find_if(g_stTuneBaseParam.begin(), g_stTuneBaseParam.end(),
                                 [&](const TunerBaseParam_t &entry) { return entry.m_dwFrqn == current.m_dwFrqn; });
    // Nothing to tune (a frequency off the table, or its end) must end the scan, not leave it
    // waiting for an answer to a request never sent.
    if (at == g_stTuneBaseParam.end() || at + 1 == g_stTuneBaseParam.end() || (at + 1)->m_dwFrqn == 0) {
        diag_printf_error(kTraceModule, "SendNextTunerParam()- no table entry after %u kHz. \r\n", current.m_dwFrqn);
        return -1;
    }
    TunerBaseParam_t next = *(at + 1);
    if (next.m_bTunerType == TUNER_TYPE_DVBT2) {
        // Forgets the PLP of the previous frequency: with 0xFF/0xFF stored, tunePlp begins at the
        // first PLP of the new one instead of looking for the old pair.
        const TunerT2Param_t none{kNoPlp, kNoPlp, 0};
        PSISI_SetCurT2Para(&none);
        next.m_dwPlpWord = TUNER_PLP_NONE;
    }
    PSISI_SetCurTunerPara(&next);
    sendLock(next);
    return 0;
}

const TunerParamNode *TuningPlan::find(const TunerBaseParam_t &tuning) const {
    const auto it = std::find_if(nodes_.begin(), nodes_.end(),
                                 [&](const TunerParamNode &node) { return sameTuning(node.tuning, tuning); });
    // The pointer leads into the list and holds only until an entry is added or the list is freed.
    return it == nodes_.end() ? nullptr : &*it;
}

int TuningPlan::UpdateTunerParamToList(const TunerParamNode &record) {
    auto it = std::find_if(nodes_.begin(), nodes_.end(),
                           [&](const TunerParamNode &node) { return sameTuning(node.tuning, record.tuning); });
    try {
        if (it == nodes_.end()) {
            nodes_.push_back(record);
            return 0;
        }
        TunerParamNode &stored = *it;
        // The same pairs in another order count as no change, so the stored order and the status
        // of each PLP survive: (1,0),(2,0) against (2,0),(1,0) ends here. Any other non-empty list
        // replaces the stored one, statuses included.
        if (stored.plps.size() == record.plps.size() && !stored.plps.empty() && IsSameT2Param(stored.plps, record.plps)) {
            diag_printf_call(kTraceModule, "UpdateTunerParamToList()- nothing to do.\r\n");
            return 0;
        }
        // An entry known without PLPs (announced by a NIT, or a failed lock) takes those of a later
        // lock answer, so its PLPs can be walked. The lock flag of a found entry stays.
        if (!record.plps.empty()) stored.plps = record.plps;
        return 0;
    } catch (const std::bad_alloc &) {
        diag_printf_error(kTraceModule, "UpdateTunerParamToList()- failed to KS_Malloc( memory to save t2 parameter. \r\n");
        // A new entry that could not be added leaves the list unchanged; a found one loses its
        // PLPs, so the scan does not walk an outdated set.
        if (it != nodes_.end()) it->plps.clear();
        return -1;
    }
}

void TuningPlan::UpdateT2ParamToList(const TunerBaseParam_t &tuning, const TunerT2Param_t &side, u8 status) {
    auto node = std::find_if(nodes_.begin(), nodes_.end(),
                             [&](const TunerParamNode &n) { return sameTuning(n.tuning, tuning); });
    if (node == nodes_.end()) return;
    auto plp = std::find_if(node->plps.begin(), node->plps.end(),
                            [&](const PlpEntry &e) { return samePlp(e, side.m_bPlpId, side.m_bProfileType); });
    if (plp != node->plps.end()) plp->status = status;
}

int TuningPlan::IsFinishT2Tune(const TunerBaseParam_t &tuning) const {
    const TunerParamNode *node = find(tuning);
    if (!node || tuning.m_bTunerType != TUNER_TYPE_DVBT2) return 1;
    if (node->plps.empty()) {
        diag_printf_error(kTraceModule, "IsFinishT2Tune()- the last one no T2 parameters\r\n");
        return 1;
    }
    TunerT2Param_t current{};
    if (PSISI_GetCurT2Para(&current) != 0) return 0;
    // The walk runs in list order, so reaching the last pair ends it: with PLPs 0 and 1 of one
    // profile, current PLP 0 gives 0 and PLP 1 gives 1.
    return samePlp(node->plps.back(), current.m_bPlpId, current.m_bProfileType) ? 1 : 0;
}

bool TuningPlan::AnyPlpRead(const TunerBaseParam_t &tuning) const {
    const TunerParamNode *node = find(tuning);
    return node && std::any_of(node->plps.begin(), node->plps.end(),
                               [](const PlpEntry &e) { return e.status == kPlpRead; });
}

int TuningPlan::SendNextT2TuneParam(TunerBaseParam_t tuning) {
    return tunePlp(tuning, Pick::Next, "SendNextT2TuneParam");
}

int TuningPlan::SendT2TuneParam(TunerBaseParam_t tuning) { return tunePlp(tuning, Pick::Current, "SendT2TuneParam"); }

// Looks the current pair up among the tuning's PLPs and takes it or its successor. With PLPs 0, 1
// and 2 of one profile and PLP 1 current, Next picks 2 and Current picks 1; with PLP 2 current,
// Next finds nothing and the result is -1. On failure nothing is stored or sent.
int TuningPlan::tunePlp(TunerBaseParam_t tuning, Pick pick, const char *function) {
    TunerT2Param_t current{};
    if (PSISI_GetCurT2Para(&current) != 0) {
        diag_printf_error(kTraceModule, "%s()- failed to get current t2 parameters.\r\n", function);
        return -1;
    }
    // The lookup compares the PLP word as the caller gave it, so it must come before the word is
    // rewritten below.
    const TunerParamNode *node = tuning.m_bTunerType == TUNER_TYPE_DVBT2 ? find(tuning) : nullptr;
    const PlpEntry *picked = nullptr;
    if (node && !node->plps.empty()) {
        const std::vector<PlpEntry> &plps = node->plps;
        if (current.m_bPlpId == kNoPlp && current.m_bProfileType == kNoPlp) {
            picked = &plps.front();
        } else {
            const auto at = std::find_if(plps.begin(), plps.end(),
                                         [&](const PlpEntry &e) { return samePlp(e, current.m_bPlpId, current.m_bProfileType); });
            if (at != plps.end()) {
                if (pick == Pick::Current) picked = &*at;
                else if (at + 1 != plps.end()) picked = &*(at + 1);
            }
        }
    }
    if (!picked) {
        diag_printf_error(kTraceModule, "%s()- failed to get next search parameters. \r\n", function);
        return -1;
    }
    const TunerT2Param_t chosen{picked->plpId, picked->profile, 0};
    PSISI_SetCurT2Para(&chosen);
    if (chosen.m_bPlpId != kNoPlp && chosen.m_bProfileType != kNoPlp) {
        tuning.m_dwPlpWord = PlpWordOf(tuning.m_dwPlpWord, chosen.m_bPlpId, chosen.m_bProfileType);
    }
    if (pick == Pick::Current) {
        diag_printf_notify(kTraceModule, "SendT2TuneParam()- t2, frequence is %d, plp is %d .\r\n",
                           static_cast<int>(tuning.m_dwFrqn), chosen.m_bPlpId);
    }
    sendLock(tuning);
    return 0;
}

}  // namespace zeb::search
