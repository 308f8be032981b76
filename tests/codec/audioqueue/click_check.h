#pragma once
// The check both audio outputs' tests make of their clock: a stretch of what was heard is ffmpeg's
// decode, and each click in it is heard when the clock says its time.

#include <gtest/gtest.h>

#include <cstdio>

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

// The same check, except where the machine held the process's threads back (a stall measured): the
// output then ran dry or bent the rate, and a stretch too short to hold clicks, or one whose clicks
// have too few clock readings near them (the sampler leaves out its held-back readings), cannot be
// timed; that is said, not checked.
inline void expectEachClickOnTheClockUnlessHeldBack(const Capture &c, const RateOneStretch &stretch,
                                                     const std::vector<int16_t> &reference, int64_t referencePts,
                                                     const ClockSampler &sampler, bool stalled, long long stallMs,
                                                     long long heldInASecondMs) {
    if (stalled) {
        const char *untimed = nullptr;
        if (stretch.samples.size() <= 2u * 50000) {
            untimed = "too little at rate 1.0";
        } else {
            const long offset = findStretch(reference, stretch.samples);
            if (offset >= 0 && clickClockErrors(c, stretch, offset, referencePts, sampler, kClockSettleUs).size() < 2)
                untimed = "too few clicks with clock readings";
        }
        if (untimed) {
            std::printf("%s while threads were held back up to %lld ms (%lld ms within a second)\n", untimed, stallMs,
                        heldInASecondMs);
            return;
        }
    }
    expectEachClickOnTheClock(c, stretch, reference, referencePts, sampler);
}

}  // namespace zeb::test
