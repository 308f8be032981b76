#pragma once
// The scan's tuning plan: the 40 UHF frequencies an automatic scan walks, the list of every tuning
// tried with the DVB-T2 PLPs the stick reported for it, and the steps that decide what to tune
// next. Only the "Search" task uses it, so nothing here is locked.
//
// The current tuning and DVB-T2 side record are always the PSI/SI module's (PSISI_GetCurTunerPara,
// PSISI_GetCurT2Para); its stored tuning reads back with the PLP word cleared.

#include <array>
#include <vector>

#include "ks_trace.h"
#include "ks_types.h"
#include "tuner.h"

namespace zeb::search {

constexpr u32 kTraceModule = KS_TRACE_MOD_SEARCH;

constexpr size_t kDefaultTuneCount = 40;
constexpr u32 kFirstFrequencyKhz = 474000;
constexpr u32 kChannelStepKhz = 8000;

// Status byte of a PLP entry.
constexpr u8 kPlpFailed = 0;
constexpr u8 kPlpRead = 1;  // its tables were read to the end

// The DVB-T2 lock answer: result, frequency, second parameter, PLP word, bandwidth, PLP count, then
// the pairs (PLP id, profile).
constexpr u32 kLockAnswerResultSize = 4;
constexpr u32 kLockAnswerT2Head = 18;

struct PlpEntry {
    u8 plpId = 0;
    u8 profile = 0;
    u8 status = kPlpFailed;
    u8 spare = 0;
};

// One tuning tried (TunerParamNode_t).
struct TunerParamNode {
    TunerBaseParam_t tuning{};
    u8 lockFlag = 0;  // 1 locked; 0 failed or announced by a NIT. Recorded, never read.
    std::vector<PlpEntry> plps;
};

// g_stTuneBaseParam: entry i is 474000 + 8000 x i kHz, 8 MHz, DVB-T2 without a PLP.
using DefaultTuneTable = std::array<TunerBaseParam_t, kDefaultTuneCount>;
const DefaultTuneTable &DefaultTuneParams();
// Fills the table (called by SEARCH_Init; idempotent).
void InitDefaultTuneParam();

// 1 when bandwidth, frequency, second parameter, whole PLP word and tuner type are equal; 0 else,
// and 0 with a trace for a NULL node.
int IsSameTunerBaseParam(const TunerBaseParam_t *node, const TunerBaseParam_t &tuning);

// Reads a DVB-T2 lock answer of at least 18 bytes into out (tuning, PLP count and pairs; lock flag
// and tuner type are the caller's). An answer too short for its pairs gives no PLPs. False when it
// is shorter than 18 bytes.
bool GetTunerPara(const u8 *answer, u32 length, TunerParamNode &out);

// Reads the PSI/SI module's current tuning into `out`; false, after tracing `failureText` (a text
// kept word for word), when there is none.
bool readCurrentTuning(TunerBaseParam_t &out, const char *failureText);

// 1 when the current tuning is the last table frequency, or cannot be read; else 0.
int IsFinishTuner();
// Tunes the table entry after the current frequency and stores it as the current tuning (a DVB-T2
// entry with side record 0xFF/0xFF, no PLP); 0, or -1 when the current tuning cannot be read.
int SendNextTunerParam();

// g_pstTunerParamHeader and the steps over it.
class TuningPlan {
public:
    // Adds the record as a new entry, or gives the same entry the record's PLPs when it brings
    // some that differ. 0, or -1 when out of memory.
    int UpdateTunerParamToList(const TunerParamNode &record);
    // Gives the first PLP of the same entry as `tuning` with the side record's PLP id and profile
    // that status.
    void UpdateT2ParamToList(const TunerBaseParam_t &tuning, const TunerT2Param_t &side, u8 status);
    // 1 when no further PLP of that frequency is to be tried, else 0.
    int IsFinishT2Tune(const TunerBaseParam_t &tuning) const;
    // Tunes the next PLP of the frequency (the first while the side record is 0xFF/0xFF) and stores
    // it as the side record; the current tuning is not rewritten. 0, or -1.
    int SendNextT2TuneParam(TunerBaseParam_t tuning);
    // The same for the current PLP itself (the first while none is chosen).
    int SendT2TuneParam(TunerBaseParam_t tuning);
    // True when a PLP of the same entry as `tuning` had its tables read.
    bool AnyPlpRead(const TunerBaseParam_t &tuning) const;
    void FreeTunerParameterList() { nodes_.clear(); }

    const std::vector<TunerParamNode> &nodes() const { return nodes_; }
    const TunerParamNode *find(const TunerBaseParam_t &tuning) const;

private:
    enum class Pick { Next, Current };
    int tunePlp(TunerBaseParam_t tuning, Pick pick, const char *function);

    std::vector<TunerParamNode> nodes_;
};

// The PLP word of a PLP id and profile (profile AND 3), keeping the low 16 bits of `word`.
u32 PlpWordOf(u32 word, u8 plpId, u8 profile);

}  // namespace zeb::search
