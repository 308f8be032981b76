#pragma once
// The check both audio outputs' tests make of their clock: a stretch of what was heard is ffmpeg's
// decode, and each click in it is heard when the clock says its time.

#include <gtest/gtest.h>

#include "audio_capture.h"

namespace zeb::test {

// Until the queue has played this long the compressed output's clock runs from the first frame's
// arrival.
constexpr long long kClockSettleUs = 300000;

// The clicks' mean error stays within 5 ms, each (on a busy machine, where the queue may run dry
// for a moment) within 15 ms. Clicks of the first kClockSettleUs are left out.
inline void expectEachClickOnTheClock(const Capture &c, const RateOneStretch &stretch,
                                      const std::vector<int16_t> &reference, int64_t referencePts,
                                      const ClockSampler &sampler) {
    // A stretch with a click in it lies at one place only in the reference.
    ASSERT_GT(stretch.samples.size(), 2u * 50000) << "too little played at rate 1.0";
    const long offset = findStretch(reference, stretch.samples);
    ASSERT_GE(offset, 0) << "the WAV is not ffmpeg's decode";
    const std::vector<ClickError> errors = clickClockErrors(c, stretch, offset, referencePts, sampler, kClockSettleUs);
    ASSERT_GE(errors.size(), 2u);
    double sum = 0;
    for (const ClickError &e : errors) {
        EXPECT_NEAR(0, e.errorMs, 15) << "click heard at " << e.heardUs << " us";
        sum += e.errorMs;
    }
    EXPECT_NEAR(0, sum / static_cast<double>(errors.size()), 5) << "mean clock error of " << errors.size() << " clicks";
}

}  // namespace zeb::test
