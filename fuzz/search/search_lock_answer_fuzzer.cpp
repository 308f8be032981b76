// The stick's DVB-T2 lock answers as the scan reads them into its tuning plan, then the walk over
// the PLPs they list. The first input byte splits the rest into two answers for one frequency, so
// a second answer meets the entry of the first (kept, replaced, or taken over by an entry without
// PLPs); the walk then tunes each PLP in turn until none is left. Every input starts with an empty
// plan. The lock requests go to a tuner task that does not run and are dropped.

#include <cstddef>
#include <cstdint>

#include "ks_trace.h"
#include "psisi.h"
#include "search_plan.h"

namespace {

using namespace zeb::search;

void read(TuningPlan &plan, const uint8_t *data, size_t size) {
    TunerParamNode record;
    if (!GetTunerPara(data, static_cast<u32>(size), record)) return;
    record.tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    record.lockFlag = 1;
    plan.UpdateTunerParamToList(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        for (u32 module = 0; module < KS_TRACE_MODULES; ++module) ks_trace_set_level(module, 0);
        InitDefaultTuneParam();
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const size_t split = 1 + (size - 1) * data[0] / 255;
    TuningPlan plan;
    read(plan, data + 1, split - 1);
    read(plan, data + split, size - split);

    for (const TunerParamNode &node : plan.nodes()) {
        TunerBaseParam_t tuning = node.tuning;
        PSISI_SetCurTunerPara(&tuning);
        tuning.m_dwPlpWord = 0;  // as the stored tuning reads back
        const TunerT2Param_t none{0xFF, 0xFF, 0};
        PSISI_SetCurT2Para(&none);
        for (size_t steps = 0; steps <= node.plps.size() && !plan.IsFinishT2Tune(tuning); ++steps) {
            if (plan.SendNextT2TuneParam(tuning) != 0) break;
            TunerT2Param_t current{};
            PSISI_GetCurT2Para(&current);
            plan.UpdateT2ParamToList(tuning, current, steps % 2 ? kPlpRead : kPlpFailed);
        }
        plan.AnyPlpRead(tuning);
    }
    return 0;
}
