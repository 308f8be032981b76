/*
 * Tests the original and the monitor service list through the CHANNEL_ functions and some
 * zeb::channel functions beneath them. A test usually fills one or both lists with records from
 * the fixture's helpers, calls a lookup, count, removal, comparison or merge, and reads the result
 * back as ids in list order or as single nodes. The two lists outlive a call, so tests that run
 * through a table of cases on them empty them before every row. Functions that take no tuning get
 * it from the PSI/SI module, so it has to be set before they are called. The last test works on
 * both lists from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "channel_fixture.h"
#include "psisi.h"

using namespace channel_test;
using zeb::channel::SnapshotOriginalList;

namespace {

// One row of the matching rule: stored goes into the original list, asked is the key it is then
// looked up with, and found says whether the two count as the same service.
struct MatchCase {
    const char *what;
    dvb_service_t stored;
    dvb_service_t asked;
    bool found;
};

// Service id, transport stream and network have to be equal. Frequency and tuner type are compared
// only when both frequencies are non-zero: a terrestrial key stored with frequency 0 is found by a
// 474000 key of another tuner type, while the same pair with 474000 on both sides is not.
TEST_F(ChannelTest, SameServiceRule) {
    const MatchCase cases[] = {
        {"identical", key(1), key(1), true},
        {"asked frequency 0 matches any frequency", key(1, 474000), key(1, 0), true},
        {"stored frequency 0 matches any frequency", key(1, 0), key(1, 506000), true},
        {"frequency 0 ignores the tuner type", key(1, 0, 1, 0x20FA, kTerrestrial), key(1, 474000), true},
        {"two non-zero frequencies differ", key(1, 474000), key(1, 482000), false},
        {"same frequency, other tuner type", key(1, 474000, 1, 0x20FA, kTerrestrial), key(1, 474000), false},
        {"other service id", key(1), key(2), false},
        {"other transport stream", key(1, 474000, 1), key(1, 474000, 2), false},
        {"other network", key(1, 474000, 1, 0x20FA), key(1, 474000, 1, 0x20FB), false},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A node left over from an earlier row could answer for this one, since several rows use
        // service id 1 with a frequency that matches anything.
        ASSERT_EQ(CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL), 0);
        service_info_t stored = service(0);
        // Replaces the whole key, so service(0) contributes just the remaining fields of the
        // record.
        stored.m_stService = c.stored;
        add(stored);
        service_info_t out{};
        // The getter returns 0 for found and -1 for not found, whereas the membership test returns
        // 1 and 0. The two results run in opposite senses.
        EXPECT_EQ(CHANNEL_ServiceInfoGet(&c.asked, &out, SERVICE_LIST_ORIGINAL), c.found ? 0 : -1);
        EXPECT_EQ(CHANNEL_IsServiceInList(&c.asked, SERVICE_LIST_ORIGINAL), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_TRUE(sameBytes(out, stored)) << "the stored record, stored frequency included";
        }
        EXPECT_EQ(CHANNEL_IsServiceInList(&c.asked, SERVICE_LIST_MONITOR), 0) << "the other list is separate";
    }
}

// The first five values are written into a record; the last three say which counters must see it.
// In every row listed is true exactly when tv or radio is true.
struct ListingCase {
    const char *what;
    u8 valid, lcnValid, visible;
    u16 lcn;
    u8 type;
    bool listed, tv, radio;
};

// A record is listed when three things hold: its valid flag is 1, its type is 1, 2 or 3, and its
// LCN does not hide it. With LCN flag 0 the number is ignored; with flag 1 the service must be
// visible and its LCN non-zero. The flags are not plain booleans, as a value of 2 in either the
// valid or the LCN flag keeps the service out.
TEST_F(ChannelTest, ValidityLcnAndTypeDecideWhatIsCountedAndListed) {
    const ListingCase cases[] = {
        {"valid TV without LCN", 1, 0, 0, 0, 1, true, true, false},
        {"visible LCN 5", 1, 1, 1, 5, 1, true, true, false},
        {"visible LCN 0", 1, 1, 1, 0, 1, false, false, false},
        {"invisible LCN", 1, 1, 0, 5, 1, false, false, false},
        {"LCN flag 2", 1, 2, 1, 5, 1, false, false, false},
        {"invalid", 0, 0, 0, 0, 1, false, false, false},
        {"valid flag 2", 2, 0, 0, 0, 1, false, false, false},
        {"radio", 1, 0, 0, 0, 2, true, false, true},
        {"type 3 counts as TV", 1, 0, 0, 0, 3, true, true, false},
        {"type 4 is never counted", 1, 0, 0, 0, 4, false, false, false},
        {"type 0 is never counted", 1, 0, 0, 0, 0, false, false, false},
    };
    const TunerBaseParam_t tuned = tuning(474000);
    for (const ListingCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 list : {SERVICE_LIST_ORIGINAL, SERVICE_LIST_MONITOR}) ASSERT_EQ(CHANNEL_FreeServiceInfoList(list), 0);
        // The key stays at the default of 474000 on network 0x20FA, which the counts by frequency,
        // network and tuning ask for. A 0 below therefore comes from the flags or the type and not
        // from a key mismatch.
        service_info_t info = service(7);
        info.m_bIsVaild = c.valid;
        info.m_bIsLcnValid = c.lcnValid;
        info.m_bIsVisible = c.visible;
        info.m_dwLcn = c.lcn;
        info.m_bSerType = c.type;
        for (u32 list : {SERVICE_LIST_ORIGINAL, SERVICE_LIST_MONITOR}) {
            add(info, list);
            EXPECT_EQ(CHANNEL_GetServiceCount(list), c.listed ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetServiceCountByFrequence(474000, list), c.listed ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetServiceCountByOriginalNetId(0x20FA, list), c.listed ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetServiceCountByTunerParam(&tuned, list), c.listed ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetTVServiceCount(list), c.tv ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetTVServiceCountByTunerParam(&tuned, list), c.tv ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetAudioServiceCount(list), c.radio ? 1u : 0u);
            EXPECT_EQ(CHANNEL_GetAudioServiceCountByTunerParam(&tuned, list), c.radio ? 1u : 0u);
        }
        service_info_t out{};
        // The index getters take no list argument. Index 0 means the first listed service, so a
        // record that is not counted gives -1 here although it is stored in the list.
        const int expected = c.listed ? 0 : -1;
        EXPECT_EQ(CHANNEL_GetServiceInfoFromListByIndex(&out, 0), expected);
        EXPECT_EQ(CHANNEL_GetServiceInfoFromListByFreqAndIndex(&out, 474000, 0), expected);
        EXPECT_EQ(CHANNEL_GetServiceInfoFromListByNetIdAndIndex(&out, 0x20FA, 0), expected);
    }
}

// Adding a record whose key matches a node overwrites that node where it stands, and a record
// without a match goes to the end. Positions therefore stay stable while services are renamed,
// invalidated and made valid again.
TEST_F(ChannelTest, MergeOverwritesInPlaceAndAppendsNewServicesAtTheTail) {
    addAll({service(1), service(2), service(3)});
    service_info_t renamed = service(2);
    // An invalid record is merged like any other: the node stays at its place and merely drops out
    // of the count, which goes from 3 to 2.
    renamed.m_bIsVaild = 0;
    add(renamed);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u);
    renamed.m_bIsVaild = 1;
    std::memcpy(renamed.m_pbServiceName, "New", 3);
    add(renamed);
    add(service(4));
    add(service(1, 482000));  // the same ids on another frequency are another service
    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2, 3, 4, 1}));
    EXPECT_TRUE(sameBytes(originalNode(key(2)), renamed)) << "revalidated in place";

    // Id 1 now stands at position 0 on 474000 and at position 4 on 482000. Frequency 0 matches
    // both, so the test sets type 2 to see which of them is replaced.
    service_info_t anyFrequency = service(1, 0);
    anyFrequency.m_bSerType = 2;
    add(anyFrequency);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2, 3, 4, 1}));
    EXPECT_EQ(SnapshotOriginalList()[0].m_bSerType, 2) << "frequency 0 replaces the first node with the three ids";
    EXPECT_EQ(SnapshotOriginalList()[4].m_bSerType, 1);
}

// An index counts listed services only, and the variants by frequency or network count from 0
// again within their own selection. Service 5 has index 3 in the whole list but index 1 on 482000.
TEST_F(ChannelTest, IndexGettersCountListedServicesInListOrder) {
    service_info_t hidden = service(2);
    hidden.m_bIsVaild = 0;
    service_info_t radio = service(5, 482000, 2);
    radio.m_bSerType = 2;
    // The hidden service holds the second place in the list but uses up no index, so index 1
    // yields service 3.
    addAll({service(1), hidden, service(3, 482000, 2), service(4, 474000, 1, 0x1111), radio});

    // Folds result and record into one value, with 0 for a failed lookup because no service here
    // has id 0. The record is taken by reference and read inside the lambda, so it is seen as the
    // getter left it, whatever the order in which the arguments are evaluated.
    const auto idAt = [](int result, const service_info_t &out) { return result == 0 ? out.m_stService.m_dwServiceId : 0; };
    service_info_t out{};
    std::vector<u16> all;
    for (u16 i = 0; i < 5; ++i) all.push_back(idAt(CHANNEL_GetServiceInfoFromListByIndex(&out, i), out));
    EXPECT_EQ(all, (std::vector<u16>{1, 3, 4, 5, 0})) << "index equal to the count is not found";

    std::vector<u16> onFrequency;
    for (u16 i = 0; i < 3; ++i) {
        onFrequency.push_back(idAt(CHANNEL_GetServiceInfoFromListByFreqAndIndex(&out, 482000, i), out));
    }
    EXPECT_EQ(onFrequency, (std::vector<u16>{3, 5, 0}));
    EXPECT_EQ(idAt(CHANNEL_GetServiceInfoFromListByNetIdAndIndex(&out, 0x1111, 0), out), 4);
    EXPECT_EQ(CHANNEL_GetServiceInfoFromListByNetIdAndIndex(&out, 0x1111, 1), -1);
    EXPECT_EQ(CHANNEL_GetServiceInfoFromListByIndex(nullptr, 0), -1);
}

// The first service is the first node with a countable type, valid or not. This differs from the
// index getters, which pass over invalid nodes.
TEST_F(ChannelTest, FirstServiceSkipsUncountedTypesOnly) {
    // Id 99 is in no list, so finding it again after the call shows that nothing was written.
    dvb_service_t out = key(99);
    EXPECT_EQ(CHANNEL_GetFirstService(&out), 0) << "an empty list is not an error";
    EXPECT_EQ(out.m_dwServiceId, 99) << "and leaves the output alone";

    service_info_t data = service(1);
    data.m_bSerType = 4;
    service_info_t invalidRadio = service(2, 482000);
    invalidRadio.m_bSerType = 2;
    invalidRadio.m_bIsVaild = 0;
    // The type 4 service is passed over and the invalid radio service behind it is returned, ahead
    // of the valid TV service 3.
    addAll({data, invalidRadio, service(3, 490000)});
    EXPECT_EQ(CHANNEL_GetFirstService(&out), 0);
    EXPECT_EQ(out.m_dwServiceId, 2) << "validity is not checked";

    const TunerBaseParam_t at490 = tuning(490000);
    EXPECT_EQ(CHANNEL_GetFirstServiceByTunerParam(&out, &at490), 0);
    EXPECT_EQ(out.m_dwServiceId, 3);
    // The two variants report an empty result differently: without a tuning the call returns 0 and
    // leaves the output alone, with a tuning it returns -1. A caller of the first cannot tell from
    // the result whether a service was written.
    const TunerBaseParam_t at474 = tuning(474000);
    EXPECT_EQ(CHANNEL_GetFirstServiceByTunerParam(&out, &at474), -1) << "only a type 4 service there";
    // The frequency is the one that has just found service 3, so the tuner type alone makes this
    // fail.
    const TunerBaseParam_t otherType = tuning(490000, kTerrestrial);
    EXPECT_EQ(CHANNEL_GetFirstServiceByTunerParam(&out, &otherType), -1);
    EXPECT_EQ(CHANNEL_GetFirstService(nullptr), -1);
}

// Refusals take the form of each function's return type: -1 where a status is returned, 0 from the
// counters and the membership test. For those last two a bad list type looks the same as an empty
// list.
TEST_F(ChannelTest, BadArgumentsAndListTypesAreRefused) {
    // With a service in the original list, the zero counts below show a refused list type and not
    // merely an empty list.
    add(service(1));
    const dvb_service_t k = key(1);
    const service_info_t info = service(2);
    const TunerBaseParam_t t = tuning(474000);
    service_info_t out{};
    for (u32 badList : {0u, 3u}) {
        EXPECT_EQ(CHANNEL_ServiceInfoGet(&k, &out, badList), -1);
        EXPECT_EQ(CHANNEL_ServiceInfoGetByServiceIdAndNetId(1, 0x20FA, &out, badList), -1);
        EXPECT_EQ(CHANNEL_IsServiceInList(&k, badList), 0);
        EXPECT_EQ(CHANNEL_UpdateServiceInfoToList(&info, badList), -1);
        EXPECT_EQ(CHANNEL_GetServiceCount(badList), 0u);
        EXPECT_EQ(CHANNEL_GetTVServiceCount(badList), 0u);
        EXPECT_EQ(CHANNEL_GetServiceCountByTunerParam(&t, badList), 0u);
        EXPECT_EQ(CHANNEL_FreeServiceInfoList(badList), -1);
    }
    EXPECT_EQ(CHANNEL_ServiceInfoGet(nullptr, &out, SERVICE_LIST_ORIGINAL), -1);
    EXPECT_EQ(CHANNEL_ServiceInfoGet(&k, nullptr, SERVICE_LIST_ORIGINAL), -1);
    EXPECT_EQ(CHANNEL_UpdateServiceInfoToList(nullptr, SERVICE_LIST_ORIGINAL), -1);
    EXPECT_EQ(CHANNEL_GetServiceCountByTunerParam(nullptr, SERVICE_LIST_ORIGINAL), 0u);
    EXPECT_EQ(CHANNEL_SetOrgServiceInvalidByTunerParam(nullptr), -1);
    EXPECT_EQ(CHANNEL_FreeOriginalServiceInfoListByTunerParam(nullptr), -1);
    EXPECT_EQ(CHANNEL_CopyServiceInfo(&out, nullptr), -1);
    EXPECT_EQ(CHANNEL_GetServiceInfoLen(nullptr), 0u);
    // None of the refused calls may have changed the list; service 2, offered to the bad list
    // types, must not turn up here.
    EXPECT_EQ(originalIds(), (std::vector<u16>{1}));
}

TEST_F(ChannelTest, LookupByIdsCopyAndSameTransportStream) {
    // Same service id and same transport stream id, so the network is what tells the two apart in
    // the lookup below. That lookup takes neither frequency nor stream.
    addAll({service(1, 474000, 1), service(1, 482000, 1, 0x1111)});
    service_info_t out{};
    ASSERT_EQ(CHANNEL_ServiceInfoGetByServiceIdAndNetId(1, 0x1111, &out, SERVICE_LIST_ORIGINAL), 0);
    EXPECT_EQ(out.m_stService.m_dwFrqn, 482000u);
    EXPECT_EQ(CHANNEL_ServiceInfoGetByServiceIdAndNetId(2, 0x1111, &out, SERVICE_LIST_ORIGINAL), -1);

    service_info_t copy{};
    ASSERT_EQ(CHANNEL_CopyServiceInfo(&copy, &out), 0);
    EXPECT_TRUE(sameBytes(copy, out));
    EXPECT_EQ(CHANNEL_GetServiceInfoLen(&copy), 300u);

    // Service id and network both differ from the record in out, and the answer is still 1.
    const dvb_service_t sameTs = key(9, 482000, 1, 0x9999);
    EXPECT_EQ(CHANNEL_IsServiceInSameTs(&out, &sameTs), 1) << "stream, tuner type and frequency decide";
    // Each of these keeps the service id and network of out and changes one thing: the frequency,
    // the stream id or the tuner type. One difference is enough for 0.
    for (const dvb_service_t &other : {key(1, 474000, 1, 0x1111), key(1, 482000, 2, 0x1111),
                                       key(1, 482000, 1, 0x1111, kTerrestrial)}) {
        EXPECT_EQ(CHANNEL_IsServiceInSameTs(&out, &other), 0);
    }
    EXPECT_EQ(CHANNEL_IsServiceInSameTs(nullptr, &sameTs), 0);
}

// The caller passes an array and its capacity. Matching records are copied in list order until the
// array is full; on 474000 the TV services are 1, 3 and 6, as 2 is radio, 4 is invalid and 5 is on
// another frequency.
TEST_F(ChannelTest, ServiceRecordsByTuningAreCopiedUpToTheCount) {
    service_info_t radio = service(2);
    radio.m_bSerType = 2;
    service_info_t hd = service(3);
    hd.m_bSerType = 3;
    service_info_t hidden = service(4);
    hidden.m_bIsVaild = 0;
    addAll({service(1), radio, hd, hidden, service(5, 482000), service(6)});
    const TunerBaseParam_t t = tuning(474000);

    // The records start zeroed, so id 0 marks a slot that has not been written.
    std::vector<service_info_t> slots(4);
    const auto ids = [&](u32 used) {
        std::vector<u16> out;
        for (u32 i = 0; i < used; ++i) out.push_back(slots[i].m_stService.m_dwServiceId);
        return out;
    };
    // Three services match but there is room for two. Service 6 is left out and the result is
    // still 0, so a short array is not reported.
    EXPECT_EQ(CHANNEL_GetTVServiceInfoByTunerParam(slots.data(), 2, &t, SERVICE_LIST_ORIGINAL), 0);
    EXPECT_EQ(ids(2), (std::vector<u16>{1, 3}));
    EXPECT_EQ(slots[2].m_stService.m_dwServiceId, 0) << "nothing beyond the count";
    // Four slots for three matches also give 0. The return value does not tell how many slots were
    // filled, so a caller has to get the number from the count function, as the radio part below
    // does.
    EXPECT_EQ(CHANNEL_GetTVServiceInfoByTunerParam(slots.data(), 4, &t, SERVICE_LIST_ORIGINAL), 0);
    EXPECT_EQ(ids(3), (std::vector<u16>{1, 3, 6}));

    const u32 radios = CHANNEL_GetAudioServiceCountByTunerParam(&t, SERVICE_LIST_ORIGINAL);
    ASSERT_EQ(radios, 1u);
    // Clears the TV records first, because service 1 in the first slot could otherwise be mistaken
    // for a result of the radio call.
    slots.assign(4, service_info_t{});
    EXPECT_EQ(CHANNEL_GetAudioServiceInfoByTunerParam(slots.data(), radios, &t, SERVICE_LIST_ORIGINAL), 0);
    EXPECT_EQ(ids(1), (std::vector<u16>{2})) << "radio services only, as counted";
}

// One row of the invalidation rule. Without withPlpPair a null pair is passed, which makes the
// rule cover the frequency regardless of PLP.
struct InvalidationCase {
    const char *what;
    u8 tunedType;
    bool withPlpPair;
    // Expected valid flags of the nodes: terrestrial, T2 on PLP 1, T2 on PLP 2, type 1, other frequency.
    std::vector<u8> valid;
};

// Types kTerrestrial and kT2 are treated as one family, while type 1 stands alone. A given PLP
// narrows the DVB-T2 nodes only: tuned to DVB-T2 on PLP 1, the terrestrial node and the PLP 1 node
// become invalid and the PLP 2 node stays valid, giving 0, 0, 1, 1, 1. The function works on the
// list passed to it, so no fixture is needed.
TEST(ChannelInvalidation, RuleByTunerTypeAndPlp) {
    const InvalidationCase cases[] = {
        {"DVB-T2 without PLP pair", kT2, false, {0, 0, 0, 1, 1}},
        {"DVB-T2 on PLP 1", kT2, true, {0, 0, 1, 1, 1}},
        {"terrestrial 0 takes DVB-T2 along", kTerrestrial, false, {0, 0, 0, 1, 1}},
        {"type 1 only its own", 1, false, {1, 1, 1, 0, 1}},
    };
    for (const InvalidationCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The list is built anew for each row because the call changes the valid flags in place.
        // Its order has to match the order of the expected flags.
        zeb::channel::ServiceList list = {service(1, 474000, 1, 1, kTerrestrial), service(2), service(3),
                                          service(4, 474000, 1, 1, 1), service(5, 482000)};
        list[1].m_bPlpId = 1;
        list[2].m_bPlpId = 2;
        TunerT2Param_t pair{};
        pair.m_bPlpId = 1;
        zeb::channel::CHANNEL_SetServiceInvalidByTunerParamAndT2Param(tuning(474000, c.tunedType),
                                                                      c.withPlpPair ? &pair : nullptr, list);
        std::vector<u8> valid;
        for (const service_info_t &node : list) valid.push_back(node.m_bIsVaild);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(list.size(), 5u) << "invalid nodes stay";
    }
}

// Follows a rescan in three steps: mark the services of the frequency invalid, merge what is found
// again, then remove what is still invalid. Service 2 comes back, service 1 does not, and service
// 3 on 482000 is not touched by any step.
TEST_F(ChannelTest, OriginalServicesOfAFrequencyAreInvalidatedUntilMergedAgain) {
    addAll({service(1), service(2), service(3, 482000)});
    const TunerBaseParam_t t = tuning(474000);
    ASSERT_EQ(CHANNEL_SetOrgServiceInvalidByTunerParam(&t), 0);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 1u);
    add(service(2));
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2, 3}));
    ASSERT_EQ(CHANNEL_FreeServiceInfoIfInvalid(SERVICE_LIST_ORIGINAL), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{2, 3}));
}

TEST_F(ChannelTest, RemovalByTuningKeepsTheOrderOfTheRest) {
    // Restores the same five services before each removal. A failed ASSERT in here leaves the
    // lambda only, and the test then goes on.
    const auto fill = [] {
        ASSERT_EQ(CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL), 0);
        service_info_t plp2 = service(3);
        plp2.m_bPlpId = 2;
        service_info_t plp1 = service(2);
        plp1.m_bPlpId = 1;
        // PLP id 1 and profile type 1 are the pair that the calls with T2 parameters pass as their
        // last two arguments.
        plp1.m_bProfileType = 1;
        addAll({service(1, 474000, 1, 0x20FA, kTerrestrial), plp1, plp2, service(4, 474000, 1, 0x20FA, 1),
                service(5, 482000)});
    };
    fill();
    const TunerBaseParam_t t2 = tuning(474000);
    ASSERT_EQ(CHANNEL_FreeOriginalServiceInfoListByTunerParam(&t2), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{4, 5})) << "0 and 3 are one family";

    fill();
    const TunerBaseParam_t terrestrial = tuning(474000, kTerrestrial);
    ASSERT_EQ(CHANNEL_FreeOriginalServiceInfoListByTunerParam(&terrestrial), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{4, 5}));

    fill();
    // Removes service 1 by its type and service 2 by its PLP. Service 3 has the right tuning but
    // PLP 2, so it stays, unlike in the two calls above that give no PLP.
    ASSERT_EQ(CHANNEL_FreeOriginalServiceInfoListByTunerAndT2Param(&t2, 1, 1), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{3, 4, 5})) << "DVB-T2: type 0 and the given PLP only";

    fill();
    const TunerBaseParam_t type1 = tuning(474000, 1);
    ASSERT_EQ(CHANNEL_FreeOriginalServiceInfoListByTunerAndT2Param(&type1, 1, 1), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2, 3, 5})) << "other tuner types ignore the PLP";
}

// Service 1 in the original list is the witness for both steps: neither emptying the monitor list
// nor calling CHANNEL_Init while the list is filled may remove it.
TEST_F(ChannelTest, FreeingOneListLeavesTheOther) {
    add(service(1));
    add(service(2), SERVICE_LIST_MONITOR);
    ASSERT_EQ(CHANNEL_FreeServiceInfoList(SERVICE_LIST_MONITOR), 0);
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_MONITOR), 0u);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1}));
    ASSERT_EQ(CHANNEL_Init(), 0);
    EXPECT_EQ(originalIds(), (std::vector<u16>{1})) << "a second start keeps the list";
}

// A PAT program list: 7-byte head, then program_number and PID, both big-endian.
std::vector<u8> patList(const std::vector<u16> &programs) {
    // The program count, stream id and network reach the pruning functions as arguments, so the
    // head can stay zero.
    std::vector<u8> bytes(7, 0);
    bytes.reserve(7 + 4 * programs.size());  // GCC 12 at -O3 misreads the growth of the 7 bytes
    for (u16 program : programs) {
        // Program 7 becomes the bytes 00 07 01 00. All entries share the PID 0x0100.
        bytes.insert(bytes.end(), {static_cast<u8>(program >> 8), static_cast<u8>(program), 0x01, 0x00});
    }
    return bytes;
}

// Finds out the content of the monitor list by lookup, so the ids come back in ascending order and
// not in list order. A duplicate, an id of 10 or more, or a service on another network would not
// show.
std::vector<u16> monitorIds() {
    std::vector<u16> ids;
    service_info_t out{};
    // Every monitor node here is on one network; look each candidate id up.
    for (u16 sid = 1; sid < 10; ++sid) {
        if (CHANNEL_ServiceInfoGetByServiceIdAndNetId(sid, 0x20FA, &out, SERVICE_LIST_MONITOR) == 0) ids.push_back(sid);
    }
    return ids;
}

// A service on the tuned frequency stays only if the PAT's stream id is its own and the PAT names
// it. Services on other frequencies are left alone, and program 7, which the list does not have,
// is not added.
TEST_F(ChannelTest, PatPruningDropsTunedServicesThatLeftThePat) {
    addAll({service(1), service(2), service(3, 474000, 9), service(4, 482000), service(5)}, SERVICE_LIST_MONITOR);
    const std::vector<u8> pat = patList({1, 3, 5, 7});
    ASSERT_EQ(zeb::channel::FreeServiceInfoByPatOnFrequency(pat.data(), 4, 1, 0x20FA, 474000), 0);
    EXPECT_EQ(monitorIds(), (std::vector<u16>{1, 4, 5}))
        << "2 left the PAT, 3 is on another stream, 4 on another frequency";
    EXPECT_EQ(originalIds(), std::vector<u16>{}) << "only the monitor list is pruned";

    // A PAT without programs is refused and does not count as a multiplex that lost all its
    // services, so the list stays as it was.
    EXPECT_EQ(zeb::channel::FreeServiceInfoByPatOnFrequency(pat.data(), 0, 1, 0x20FA, 474000), -1);
    EXPECT_EQ(zeb::channel::FreeServiceInfoByPatOnFrequency(nullptr, 4, 1, 0x20FA, 474000), -1);
    EXPECT_EQ(monitorIds(), (std::vector<u16>{1, 4, 5}));

    // The same programs are announced for stream 2, while services 1 and 5 belong to stream 1.
    // Being named in the PAT does not save them.
    ASSERT_EQ(zeb::channel::FreeServiceInfoByPatOnFrequency(pat.data(), 4, 2, 0x20FA, 474000), 0);
    EXPECT_EQ(monitorIds(), (std::vector<u16>{4})) << "another transport stream id keeps nothing of the frequency";
    const TunerBaseParam_t other = tuning(482000);
    // The variant without a frequency argument prunes on the module's current tuning. With 482000
    // set, service 4 is judged for the first time, and it goes because the PAT does not name it.
    ASSERT_EQ(PSISI_SetCurTunerPara(&other), 0);
    ASSERT_EQ(CHANNEL_FreeServiceInfoByPAT(pat.data(), 4, 1, 0x20FA), 0);
    EXPECT_EQ(monitorIds(), std::vector<u16>{}) << "the PSI/SI module's tuning gives the frequency";
}

// The check has two steps. With a tuning, the number of services on it is compared first; then the
// valid monitor nodes are compared with their counterparts in the original list. A null tuning
// leaves out the first step, so original services that the monitor has not seen go unnoticed.
TEST_F(ChannelTest, DifferenceCheckAgainstTheOriginalList) {
    const TunerBaseParam_t tuned = tuning(474000);
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(&tuned, nullptr), 0) << "both empty";
    addAll({service(1), service(2), service(3, 482000)});
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(&tuned, nullptr), 1) << "two on the frequency, none seen";
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(nullptr, nullptr), 0) << "no count step: an empty monitor list";

    addAll({service(1), service(2)}, SERVICE_LIST_MONITOR);
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(&tuned, nullptr), 0);
    ASSERT_EQ(PSISI_SetCurTunerPara(&tuned), 0);
    EXPECT_EQ(CHANNEL_IsMonitorListNeedUpdateToOriginalList(), 0) << "the PSI/SI module's tuning and PLP 0";
    const TunerBaseParam_t other = tuning(482000);
    ASSERT_EQ(PSISI_SetCurTunerPara(&other), 0);
    EXPECT_EQ(CHANNEL_IsMonitorListNeedUpdateToOriginalList(), 1) << "nothing of the original list on 482000";
    ASSERT_EQ(PSISI_SetCurTunerPara(&tuned), 0);

    // Service 8 is unknown to the original list and would count as a difference if invalid nodes
    // were looked at.
    service_info_t partial = service(8);
    partial.m_bIsVaild = 0;
    add(partial, SERVICE_LIST_MONITOR);
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(&tuned, nullptr), 0) << "invalid monitor nodes do not compare";

    TunerT2Param_t plp{};
    plp.m_bPlpId = 1;
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(&tuned, &plp), 1) << "no original service on PLP 1";
}

// One row of the field comparison. The change is a function without captures, applied to the
// monitor's record and, with onBothSides, to the original as well; differs is the result the check
// must return.
struct ChangeCase {
    const char *what;
    void (*change)(service_info_t &);
    int differs;
    bool onBothSides;
};

TEST_F(ChannelTest, DifferenceCheckComparesWhatTheTablesCarry) {
    const ChangeCase cases[] = {
        {"nothing", [](service_info_t &) {}, 0, false},
        {"user settings are not compared", [](service_info_t &s) { s.m_bVolume = 40; }, 0, false},
        {"signal is not compared", [](service_info_t &s) { s.m_bSgnlQuality = 70; }, 0, false},
        {"name", [](service_info_t &s) { s.m_pbServiceName[1] = '9'; }, 1, false},
        {"bytes past the name length", [](service_info_t &s) { s.m_pbServiceName[20] = 'x'; }, 0, false},
        {"provider", [](service_info_t &s) { s.m_pbProNetName[0] = 'Q'; }, 1, false},
        {"LCN", [](service_info_t &s) { s.m_dwLcn = 12; }, 1, false},
        {"visible flag", [](service_info_t &s) { s.m_bIsVisible = 0; }, 1, false},
        {"PLP", [](service_info_t &s) { s.m_bPlpId = 4; }, 1, false},
        {"type", [](service_info_t &s) { s.m_bSerType = 2; }, 1, false},
        {"moved to another frequency", [](service_info_t &s) { s.m_stService.m_dwFrqn = 482000; }, 1, false},
        {"name length only on one side", [](service_info_t &s) { s.m_bSerNameLen = 0; }, 1, false},
        {"no name on either side", [](service_info_t &s) { s.m_bSerNameLen = 0; }, 1, true},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        for (u32 list : {SERVICE_LIST_ORIGINAL, SERVICE_LIST_MONITOR}) ASSERT_EQ(CHANNEL_FreeServiceInfoList(list), 0);
        service_info_t original = service(1);
        // Gives the optional fields real values, so that the rows alter something: LCN 11 becomes
        // 12, the visible flag goes from 1 to 0, and the provider starts with Q in place of A.
        original.m_bIsLcnValid = 1;
        original.m_bIsVisible = 1;
        original.m_dwLcn = 11;
        original.m_bPrvdNameLen = 3;
        std::memcpy(original.m_pbProNetName, "ARD", 3);
        // The original has to be changed before it is copied, or the two sides would differ. The
        // row with no name on either side thus compares equal records and still expects 1: a name
        // length of 0 counts as a difference by itself.
        if (c.onBothSides) c.change(original);
        service_info_t seen = original;
        c.change(seen);
        add(original);
        add(seen, SERVICE_LIST_MONITOR);
        // No tuning is passed, so the result comes from comparing the nodes and not from the
        // counts. The record moved to 482000 differs because its key no longer matches the
        // original.
        EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(nullptr, nullptr), c.differs);
    }
}

TEST_F(ChannelTest, DifferenceCheckReadsNamesOnlyWithinTheirBuffers) {
    service_info_t original = service(1);
    // A length of 255 reaches beyond the name fields, so the comparison must stop at the size of
    // each buffer whatever the length says.
    original.m_bSerNameLen = 255;
    original.m_bPrvdNameLen = 255;
    std::memset(original.m_pbServiceName, 'n', sizeof(original.m_pbServiceName));
    std::memset(original.m_pbProNetName, 'p', sizeof(original.m_pbProNetName));
    service_info_t seen = original;
    seen.m_bUnused[0] = 0x55;  // bytes beyond the provider name
    add(original);
    add(seen, SERVICE_LIST_MONITOR);
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(nullptr, nullptr), 0);
    // Has no expectation of its own; printing just has to cope with the same overlong lengths.
    CHANNEL_PrintServiceInfo(&seen);
}

// Merging takes the broadcast data from the monitor's record but keeps volume, stereo mode, audio
// index and subtitle language index of the original node. Services on the monitored multiplex that
// the monitor list lacks become invalid and stay in the list.
TEST_F(ChannelTest, MonitorMergeRevalidatesAddsAndKeepsUserSettings) {
    service_info_t kept = service(1);
    kept.m_bVolume = 70;
    kept.m_bStereoMode = 2;
    kept.m_bAudioIndex = 3;
    kept.m_bSublangIndex = 4;
    addAll({kept, service(2), service(3, 482000)});

    // Built from service(1) again and not from kept, so the four user settings are missing in the
    // monitor's record and can survive only if the merge preserves them.
    service_info_t renamed = service(1);
    std::memcpy(renamed.m_pbServiceName, "X1", 2);
    renamed.m_dwLcn = 7;
    renamed.m_bIsLcnValid = 1;
    renamed.m_bIsVisible = 1;
    // Service 2 is left out on purpose: it shares 474000 with these two and must lose its valid
    // flag. Nothing is seen on 482000, so service 3 keeps its flag.
    addAll({renamed, service(4)}, SERVICE_LIST_MONITOR);
    ASSERT_EQ(CHANNEL_UpdateMonitorListServiceInfoToOriginalList(), 0);

    EXPECT_EQ(originalIds(), (std::vector<u16>{1, 2, 3, 4}));
    const service_info_t merged = originalNode(key(1));
    EXPECT_EQ(std::string(merged.m_pbServiceName, 2), "X1");
    EXPECT_EQ(merged.m_dwLcn, 7);
    EXPECT_EQ(merged.m_bVolume, 70);
    EXPECT_EQ(merged.m_bStereoMode, 2);
    EXPECT_EQ(merged.m_bAudioIndex, 3);
    EXPECT_EQ(merged.m_bSublangIndex, 4);
    EXPECT_EQ(originalNode(key(2)).m_bIsVaild, 0) << "left the multiplex";
    EXPECT_EQ(originalNode(key(3, 482000)).m_bIsVaild, 1) << "another multiplex";
    EXPECT_EQ(originalNode(key(4)).m_bIsVaild, 1) << "new on the multiplex";
    EXPECT_EQ(zeb::channel::IsMonitorListNeedUpdate(nullptr, nullptr), 0) << "nothing left to merge";
}

// With a PLP pair, the services of another PLP on the same frequency are not taken for missing.
// Service 1 on PLP 1 was not seen and becomes invalid, service 2 on PLP 2 stays valid, and service
// 3 is added.
TEST_F(ChannelTest, MonitorMergeOnAPlpInvalidatesOnlyThatPlp) {
    service_info_t plp1 = service(1);
    plp1.m_bPlpId = 1;
    service_info_t plp2 = service(2);
    plp2.m_bPlpId = 2;
    addAll({plp1, plp2});
    service_info_t seen = service(3);
    seen.m_bPlpId = 1;
    add(seen, SERVICE_LIST_MONITOR);
    TunerT2Param_t pair{};
    pair.m_bPlpId = 1;
    ASSERT_EQ(zeb::channel::UpdateMonitorListToOriginalList(&pair), 0);
    EXPECT_EQ(originalNode(key(1)).m_bIsVaild, 0);
    EXPECT_EQ(originalNode(key(2)).m_bIsVaild, 1);
    EXPECT_EQ(originalNode(key(3)).m_bIsVaild, 1);
}

TEST_F(ChannelTest, MonitorMergeAppliesPartialNews) {
    // The one service on stream 2. Its frequency and tuner type are what a service moving to that
    // stream has to take over.
    service_info_t elsewhere = service(5, 506000, 2);
    elsewhere.m_stService.m_bTunerType = kTerrestrial;
    addAll({service(1), service(2), service(3), elsewhere});

    // Leaves everything but the three ids at zero: frequency, valid flag and type. Such a record
    // updates a service that is already known and does not describe a complete one.
    const auto news = [](u16 sid, u16 tsid) {
        service_info_t n{};
        n.m_stService.m_dwNetId = 0x20FA;
        n.m_stService.m_dwServiceId = sid;
        n.m_stService.m_dwTsId = tsid;
        return n;
    };
    // Stream id 0 names no stream, so service 1 is found by its service id and network and takes
    // over the LCN and its flag.
    service_info_t lcnOnly = news(1, 0);
    lcnOnly.m_bIsLcnValid = 1;
    lcnOnly.m_dwLcn = 21;
    lcnOnly.m_bIsVisible = 1;
    service_info_t movedToKnownStream = news(2, 2);
    movedToKnownStream.m_bSerType = 2;
    service_info_t movedToUnknownStream = news(3, 7);
    // The list now holds news for services 1, 2 and 3, and for service 9, which the original list
    // does not have and which must not be added from a partial record.
    addAll({lcnOnly, movedToKnownStream, movedToUnknownStream, news(9, 1)}, SERVICE_LIST_MONITOR);
    ASSERT_EQ(CHANNEL_UpdateMonitorListServiceInfoToOriginalList(), 0);

    const zeb::channel::ServiceList list = SnapshotOriginalList();
    ASSERT_EQ(list.size(), 4u) << "news of an unknown service is dropped";
    EXPECT_EQ(list[0].m_dwLcn, 21);
    EXPECT_EQ(list[0].m_bIsLcnValid, 1);
    EXPECT_EQ(list[0].m_bIsVisible, 0) << "the visible flag is not copied";
    EXPECT_EQ(list[0].m_bIsVaild, 1) << "validity untouched";
    EXPECT_EQ(list[1].m_stService.m_dwTsId, 2);
    EXPECT_EQ(list[1].m_stService.m_dwFrqn, 506000u) << "tuning of the stream it moved to";
    EXPECT_EQ(list[1].m_stService.m_bTunerType, kTerrestrial);
    EXPECT_EQ(list[1].m_bSerType, 2);
    EXPECT_EQ(list[2].m_stService.m_dwTsId, 7);
    EXPECT_EQ(list[2].m_stService.m_dwFrqn, 474000u) << "unknown stream: only its id";
    EXPECT_EQ(list[2].m_bSerType, 1) << "type 0 in the news is no news";
}

// One thread reads while a second fills the monitor list and the test's own thread fills and then
// merges into the original list. Apart from the final count, the test relies on no call seeing a
// half-changed list.
TEST_F(ChannelTest, ListsStaySoundUnderConcurrentUse) {
    constexpr int kServices = 200;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        service_info_t out{};
        while (!done.load()) {
            const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
            // The last index must still be valid in the second call, so the listed count may not
            // drop in between. That includes the merge, which invalidates services before it makes
            // them valid again: its intermediate state must not be visible here.
            if (count > 0) {
                EXPECT_EQ(CHANNEL_GetServiceInfoFromListByIndex(&out, static_cast<u16>(count - 1)), 0);
            }
            // The answer changes from moment to moment and is ignored; the call is made to read
            // both lists while they are being written.
            CHANNEL_IsMonitorListNeedUpdateToOriginalList();
        }
    });
    std::thread monitor([&] {
        for (int i = 0; i < kServices; ++i) add(service(static_cast<u16>(i)), SERVICE_LIST_MONITOR);
    });
    // Ids 0 to 149 are appended, then the last 50 rounds overwrite ids 0 to 49 in place. The
    // original list ends up with 150 services, and the merge adds ids 150 to 199 from the monitor
    // list.
    for (int i = 0; i < kServices; ++i) add(service(static_cast<u16>(i % 150)));
    // All 200 monitor services must be in place before the merge, or the final count would fall
    // short.
    monitor.join();
    ASSERT_EQ(CHANNEL_UpdateMonitorListServiceInfoToOriginalList(), 0);
    // Set after the merge, so that the reader is still running while the merge works.
    done = true;
    reader.join();
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), static_cast<u32>(kServices));
}

}  // namespace
