// The scan's tuning plan: the table of frequencies, the list of tunings tried with their PLPs, and
// the next-frequency and next-PLP steps with the requests they post to the tuner.

#include <gtest/gtest.h>

#include "psisi.h"
#include "search_plan.h"
#include "tuner_request_spy.h"

namespace {

using namespace zeb::search;
namespace TunerSpy = zeb::test::TunerSpy;
using Bytes = std::vector<u8>;

// The default PLP word is 0, not TUNER_PLP_NONE, because the answers built by t2Answer carry 0
// there. Entries are compared on that word too, so the default lets plan.find() match a node read
// from such an answer.
TunerBaseParam_t tuning(u32 khz, u32 plpWord = 0, u8 type = TUNER_TYPE_DVBT2) {
    TunerBaseParam_t t{};
    t.m_dwFrqn = khz;
    t.m_dwPlpWord = plpWord;
    t.m_bBandwidth = 8;
    t.m_bTunerType = type;
    return t;
}

// Sets the two shared records the stepping functions work from: the current tuning and, beside it,
// the current PLP with its profile. They outlive a single test, so a test that steps sets them
// first.
void setCurrent(const TunerBaseParam_t &t, u8 plpId, u8 profile) {
    PSISI_SetCurTunerPara(&t);
    const TunerT2Param_t side{plpId, profile, 0};
    PSISI_SetCurT2Para(&side);
}

TunerT2Param_t currentSide() {
    TunerT2Param_t side{};
    PSISI_GetCurT2Para(&side);
    return side;
}

// A DVB-T2 lock answer: result 0, frequency, second word, PLP word 0, 8 MHz, then the pairs.
Bytes t2Answer(u32 khz, const std::vector<std::pair<u8, u8>> &plps, u8 claimedCount = 0) {
    // Words are written high byte first, so 482000 becomes 00 07 5A D0. The fixed part is 18 bytes
    // with the PLP count last, and each pair adds two. A claimedCount of 0 means the true count;
    // another value makes an answer that contradicts its length.
    Bytes b = {0, 0, 0, 0};
    for (u32 word : {khz, 0u, 0u}) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<u8>(word >> shift));
    }
    b.push_back(8);
    b.push_back(claimedCount ? claimedCount : static_cast<u8>(plps.size()));
    for (const auto &[id, profile] : plps) {
        b.push_back(id);
        b.push_back(profile);
    }
    return b;
}

TunerParamNode nodeOf(const Bytes &answer) {
    TunerParamNode node;
    EXPECT_TRUE(GetTunerPara(answer.data(), static_cast<u32>(answer.size()), node));
    // The answer bytes hold no tuner type, so it is filled in here; without it the node might not
    // equal the tuning() value the tests look up.
    node.tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    node.lockFlag = 1;
    return node;
}

std::vector<std::pair<u8, u8>> plpsOf(const TunerParamNode *node) {
    std::vector<std::pair<u8, u8>> out;
    // A null node gives an empty list, so a failed lookup shows up as a mismatch instead of a
    // crash. Statuses are left out and need their own checks.
    if (node) {
        for (const PlpEntry &e : node->plps) out.emplace_back(e.plpId, e.profile);
    }
    return out;
}

// The lock requests posted since the last clear.
std::vector<TunerBaseParam_t> locks() {
    // Reading does not use up the requests, so indexes keep counting from the last clear.
    std::vector<TunerBaseParam_t> out;
    for (const auto &r : TunerSpy::requests()) {
        EXPECT_EQ(r.cmd, static_cast<u32>(TUNER_CMD_LOCK));
        out.push_back(r.tuning());
    }
    return out;
}

// Each test gets a new fixture object and so an empty plan, but the frequency table and the spy
// are shared and have to be reset in SetUp.
class TuningPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDefaultTuneParam();
        TunerSpy::clear();
    }
    TuningPlan plan;
};

TEST_F(TuningPlanTest, TheTableHoldsTheFortyUhfChannelsAsDvbt2WithoutPlp) {
    const DefaultTuneTable &table = DefaultTuneParams();
    ASSERT_EQ(table.size(), 40u);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        // Frequencies are in kHz, 8 MHz apart: index 39 gives 474000 + 312000 = 786000.
        EXPECT_EQ(table[i].m_dwFrqn, 474000u + 8000u * i);
        EXPECT_EQ(table[i].m_dwSecondParam, 0u);
        EXPECT_EQ(table[i].m_dwPlpWord, TUNER_PLP_NONE);
        EXPECT_EQ(table[i].m_bBandwidth, 8);
        EXPECT_EQ(table[i].m_bTunerType, TUNER_TYPE_DVBT2);
        EXPECT_EQ(table[i].m_wReserved, 0);
    }
    EXPECT_EQ(table.back().m_dwFrqn, 786000u);
}

TEST_F(TuningPlanTest, SameEntryComparesEverythingButTheReservedBytes) {
    const TunerBaseParam_t base = tuning(482000);
    TunerBaseParam_t reserved = base;
    reserved.m_wReserved = 7;
    EXPECT_EQ(IsSameTunerBaseParam(&base, reserved), 1);
    struct Case {
        const char *what;
        void (*change)(TunerBaseParam_t &);
    } const cases[] = {
        {"frequency", [](TunerBaseParam_t &t) { t.m_dwFrqn += 8000; }},
        {"second parameter", [](TunerBaseParam_t &t) { t.m_dwSecondParam = 1; }},
        {"PLP word", [](TunerBaseParam_t &t) { t.m_dwPlpWord = 0x00010000; }},
        {"bandwidth", [](TunerBaseParam_t &t) { t.m_bBandwidth = 7; }},
        {"tuner type", [](TunerBaseParam_t &t) { t.m_bTunerType = 0; }},
    };
    for (const Case &c : cases) {
        // Starting from a fresh copy keeps exactly one field different in each case.
        TunerBaseParam_t other = base;
        c.change(other);
        EXPECT_EQ(IsSameTunerBaseParam(&base, other), 0) << c.what;
    }
    EXPECT_EQ(IsSameTunerBaseParam(nullptr, base), 0);
}

TEST_F(TuningPlanTest, LockAnswersAreReadOnlyWhenWholeForTheirPlps) {
    TunerParamNode node;
    Bytes answer = t2Answer(482000, {{0, 0}, {1, 2}});
    ASSERT_TRUE(GetTunerPara(answer.data(), static_cast<u32>(answer.size()), node));
    EXPECT_EQ(node.tuning.m_dwFrqn, 482000u);
    EXPECT_EQ(node.tuning.m_bBandwidth, 8);
    EXPECT_EQ(plpsOf(&node), (std::vector<std::pair<u8, u8>>{{0, 0}, {1, 2}}));

    const Bytes truncated = t2Answer(482000, {{0, 0}}, 2);  // claims two pairs, holds one
    // Two pairs need 22 bytes and this answer has 20. The tuning is still accepted but no partial
    // PLP list is taken, and the pairs left in the reused node by the previous call must be gone.
    ASSERT_TRUE(GetTunerPara(truncated.data(), static_cast<u32>(truncated.size()), node));
    EXPECT_TRUE(node.plps.empty());
    // Drops everything from the PLP count byte, at index 17, onwards.
    answer.resize(17);
    EXPECT_FALSE(GetTunerPara(answer.data(), 17, node)) << "17 bytes carry no DVB-T2 information";
}

TEST_F(TuningPlanTest, TheNextPlpStepWalksTheReportedPlpsThenFails) {
    const TunerBaseParam_t current = tuning(482000);
    // 0xFF for both PLP and profile matches no reported pair, so the walk begins at the first one.
    setCurrent(current, 0xFF, 0xFF);
    ASSERT_EQ(plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{0, 0}, {1, 0}}))), 0);
    EXPECT_EQ(plan.IsFinishT2Tune(current), 0);

    // Each step finds the current PLP in the stored list, posts a lock for the one after it and
    // makes that one current in the side record. The tuning passed in stays the same throughout,
    // since it is the key to the list.
    EXPECT_EQ(plan.SendNextT2TuneParam(current), 0);
    EXPECT_EQ(currentSide().m_bPlpId, 0);
    EXPECT_EQ(plan.IsFinishT2Tune(current), 0);
    EXPECT_EQ(plan.SendNextT2TuneParam(current), 0);
    EXPECT_EQ(currentSide().m_bPlpId, 1);
    EXPECT_EQ(plan.IsFinishT2Tune(current), 1) << "the last PLP is the current one";
    EXPECT_EQ(plan.SendNextT2TuneParam(current), -1);

    const std::vector<TunerBaseParam_t> sent = locks();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_dwPlpWord, 0x00000000u);
    // The PLP id sits in bits 16 to 23, so PLP 1 gives 0x00010000.
    EXPECT_EQ(sent[1].m_dwPlpWord, 0x00010000u);
    EXPECT_EQ(sent[1].m_dwFrqn, 482000u);
    TunerBaseParam_t stored{};
    PSISI_GetCurTunerPara(&stored);
    EXPECT_EQ(stored.m_dwFrqn, 482000u) << "the current tuning is not rewritten";

    // Re-tuning the current PLP asks for PLP 1 again.
    EXPECT_EQ(plan.SendT2TuneParam(current), 0);
    ASSERT_EQ(locks().size(), 3u);
    EXPECT_EQ(locks()[2].m_dwPlpWord, 0x00010000u);
}

TEST_F(TuningPlanTest, AProfileGoesIntoThePlpWordMaskedToTwoBits) {
    // The low 16 bits are kept, id 7 goes to bits 16 to 23, and profile 5 is masked to 5 & 3 = 1
    // in the bits above.
    EXPECT_EQ(PlpWordOf(0x1234, 7, 5), 0x01071234u);
    const TunerBaseParam_t current = tuning(490000);
    setCurrent(current, 0xFF, 0xFF);
    plan.UpdateTunerParamToList(nodeOf(t2Answer(490000, {{7, 5}})));
    ASSERT_EQ(plan.SendNextT2TuneParam(current), 0);
    EXPECT_EQ(locks().at(0).m_dwPlpWord, 0x01070000u);
    EXPECT_EQ(currentSide().m_bProfileType, 5) << "the side record keeps the whole profile";
}

TEST_F(TuningPlanTest, AnEqualPlpListIsKeptADifferentOneReplaced) {
    const TunerBaseParam_t current = tuning(482000);
    plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{0, 0}, {1, 0}})));
    // Marks PLP 1 as read so that the checks below can tell a kept list from a rebuilt one.
    plan.UpdateT2ParamToList(current, TunerT2Param_t{1, 0, 0}, kPlpRead);

    // The same pairs in another order count as equal. Replacing the list here would forget which
    // PLPs were already read.
    ASSERT_EQ(plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{1, 0}, {0, 0}}))), 0);
    ASSERT_EQ(plan.nodes().size(), 1u);
    EXPECT_EQ(plpsOf(plan.find(current)), (std::vector<std::pair<u8, u8>>{{0, 0}, {1, 0}})) << "same list, order kept";
    EXPECT_TRUE(plan.AnyPlpRead(current)) << "the stored statuses are kept";

    // The count is still two but one id differs, so the whole list is replaced and the read mark
    // goes with it.
    ASSERT_EQ(plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{0, 0}, {2, 0}}))), 0);
    EXPECT_EQ(plpsOf(plan.find(current)), (std::vector<std::pair<u8, u8>>{{0, 0}, {2, 0}}));
    EXPECT_FALSE(plan.AnyPlpRead(current));

    ASSERT_EQ(plan.UpdateTunerParamToList(nodeOf(t2Answer(498000, {{0, 0}}))), 0);
    EXPECT_EQ(plan.nodes().size(), 2u) << "another tuning is appended";
    plan.FreeTunerParameterList();
    EXPECT_TRUE(plan.nodes().empty());
}

// A NIT announces the DVB-T2 frequencies of its network before they are tuned; the stick's answer
// for one of them must still give it its PLPs to walk.
TEST_F(TuningPlanTest, AnEntryKnownWithoutPlpsTakesThoseOfALaterAnswer) {
    const TunerBaseParam_t current = tuning(482000);
    TunerParamNode announced;
    announced.tuning = current;
    plan.UpdateTunerParamToList(announced);
    setCurrent(current, 0xFF, 0xFF);
    EXPECT_EQ(plan.SendNextT2TuneParam(current), -1) << "nothing to walk yet";
    // An entry without PLPs counts as finished, in line with the failed step above.
    EXPECT_EQ(plan.IsFinishT2Tune(current), 1);

    plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{0, 0}, {1, 0}})));
    ASSERT_EQ(plan.nodes().size(), 1u);
    EXPECT_EQ(plpsOf(plan.find(current)), (std::vector<std::pair<u8, u8>>{{0, 0}, {1, 0}}));
    // The answer's node carries lock flag 1, yet only its PLPs are taken over into the existing
    // entry.
    EXPECT_EQ(plan.find(current)->lockFlag, 0) << "the lock flag of a found entry stays";
    EXPECT_EQ(plan.SendNextT2TuneParam(current), 0);

    // A later announcement without PLPs changes nothing.
    plan.UpdateTunerParamToList(announced);
    EXPECT_EQ(plan.find(current)->plps.size(), 2u);
}

TEST_F(TuningPlanTest, MarkingAPlpSetsTheStatusOfThatPlpOnly) {
    const TunerBaseParam_t current = tuning(482000);
    plan.UpdateTunerParamToList(nodeOf(t2Answer(482000, {{0, 0}, {1, 0}})));
    EXPECT_FALSE(plan.AnyPlpRead(current));
    plan.UpdateT2ParamToList(current, TunerT2Param_t{1, 1, 0}, kPlpRead);
    EXPECT_FALSE(plan.AnyPlpRead(current)) << "profile differs";
    plan.UpdateT2ParamToList(tuning(490000), TunerT2Param_t{1, 0, 0}, kPlpRead);
    EXPECT_FALSE(plan.AnyPlpRead(current)) << "another tuning";
    plan.UpdateT2ParamToList(current, TunerT2Param_t{1, 0, 0}, kPlpRead);
    EXPECT_TRUE(plan.AnyPlpRead(current));
    // PLP 0 still has the status it was stored with; only the entry matching in tuning, id and
    // profile was changed.
    EXPECT_EQ(plan.find(current)->plps[0].status, kPlpFailed);
}

TEST_F(TuningPlanTest, NextFrequencyStepsThroughTheTableToItsEnd) {
    // Type and PLP word differ from the table's entry for 778000, so the step has to find its
    // place by frequency alone.
    setCurrent(tuning(778000, 0, 0), 0, 0);  // the 39th entry, scanned as a plain terrestrial one
    EXPECT_EQ(IsFinishTuner(), 0);
    ASSERT_EQ(SendNextTunerParam(), 0);
    const std::vector<TunerBaseParam_t> sent = locks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_dwFrqn, 786000u);
    EXPECT_EQ(sent[0].m_dwPlpWord, TUNER_PLP_NONE);
    EXPECT_EQ(sent[0].m_bTunerType, TUNER_TYPE_DVBT2);
    // The PLP and profile set before are reset to 0xFF, so a PLP walk on the new frequency starts
    // from its first entry.
    EXPECT_EQ(currentSide().m_bPlpId, 0xFF);
    EXPECT_EQ(currentSide().m_bProfileType, 0xFF);
    EXPECT_EQ(IsFinishTuner(), 1);

    // Nothing after the last entry, nor after a frequency off the table: nothing is asked for.
    EXPECT_EQ(SendNextTunerParam(), -1);
    // 474500 lies between two entries and is not rounded to a neighbour. The request count stays
    // at 1 after both failed steps.
    setCurrent(tuning(474500), 0xFF, 0xFF);
    EXPECT_EQ(SendNextTunerParam(), -1);
    EXPECT_EQ(locks().size(), 1u);
}

}  // namespace
