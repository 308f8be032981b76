// CA support: the CA PMT built from a PMT, its list management, its way to the virtual stick, and
// the CA support resource's sessions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ci_cas.h"
#include "ci_task.h"
#include "pmt_builder.h"
#include "psisi.h"
#include "stick_test_support.h"
#include "trace_capture.h"
#include "usb_link.h"
#include "vstick_control.h"

namespace {

using namespace zeb::test;

// Returns the CA PMT for a section, or an empty vector if the formatter refuses it; the refusal
// tests rely on that.
Bytes format(const Bytes &section, u8 listManagement = CAS_LIST_MANAGEMENT_ONLY) {
    Bytes apdu(section.size() + CAS_APDU_OVERHEAD);
    // Goes in as the room available and comes back as the length written, to which the buffer is
    // then cut.
    u32 length = static_cast<u32>(apdu.size());
    if (cas_format_ca_pmt(listManagement, section.data(), static_cast<u32>(section.size()), apdu.data(), &length) != 0) {
        return {};
    }
    apdu.resize(length);
    return apdu;
}

std::vector<Bytes> repeat(const Bytes &one, int times) { return std::vector<Bytes>(times, one); }

// ---- The CA PMT built from a PMT ----------------------------------------------------------------

TEST(CaPmtFormat, ScrambledServiceByteForByte) {
    EXPECT_EQ(format(scrambledServicePmt()), scrambledServiceCaPmt());
    Bytes update = scrambledServiceCaPmt();
    // This body is short enough for a one-byte length field, so list management follows at offset
    // 4, after three tag bytes and the length.
    update[4] = CAS_LIST_MANAGEMENT_UPDATE;
    EXPECT_EQ(format(scrambledServicePmt(), CAS_LIST_MANAGEMENT_UPDATE), update);
}

TEST(CaPmtFormat, OnlyCaAndScramblingDescriptorsAreCopied) {
    const Bytes noCa = pmtSection(7, 2, languageDescriptor("deu"),
                                  {{0x02, 0x0200, {}}, {0x04, 0x0201, languageDescriptor("deu")}});
    // Length 0x10 is 16 body bytes: 6 for the program and 5 for each of two streams. Version 2
    // with the current flag and reserved bits set gives 0xC5, and PID 0x0200 appears as E2 00
    // because its three reserved bits are set. Both language descriptors are gone, so the info
    // lengths are 0.
    const Bytes expected = {0x9F, 0x80, 0x32, 0x10, 0x03, 0x00, 0x07, 0xC5, 0x00, 0x00,
                            0x02, 0xE2, 0x00, 0x00, 0x00, 0x04, 0xE2, 0x01, 0x00, 0x00};
    EXPECT_EQ(format(noCa), expected) << "6 body bytes and 5 a stream";

    const Bytes scrambling = descriptor(0x65, {0x01});
    const Bytes mixed = pmtSection(7, 2, {}, {{0x06, 0x0300, join({languageDescriptor("eng"), scrambling, caDescriptor(0x0B00, 0x0301)})}});
    const Bytes apdu = format(mixed);
    ASSERT_GE(apdu.size(), 15u);
    // The last 15 bytes are the 5-byte stream head and its 10 bytes of info. The language
    // descriptor in front of the two others has been left out.
    const Bytes streamPart(apdu.end() - 15, apdu.end());
    const Bytes expectedStream = join({{0x06, 0xE3, 0x00, 0x00, 0x0A, 0x01}, scrambling, caDescriptor(0x0B00, 0x0301)});
    EXPECT_EQ(streamPart, expectedStream) << "ES_info_length 1 + 3 + 6, ca_pmt_cmd_id, both in PMT order";
}

// Up to 127 body bytes fit into one length byte. Beyond that a first byte of 0x81 or 0x82 says how
// many length bytes follow: 43 descriptors make 4 + 3 + 258 = 265 bytes, written as 82 01 09.
// Everything behind the field moves along, list management from offset 4 to 5 or 6.
TEST(CaPmtFormat, LengthFieldGrowsWithTheBody) {
    const struct {
        int caDescriptors;
        Bytes lengthField;
        size_t listManagementAt;
    } cases[] = {
        {20, {0x7F}, 4},              // 4 + 3 + 120 = 127 body bytes
        {21, {0x81, 0x85}, 5},        // 133
        {41, {0x81, 0xFD}, 5},        // 253
        {43, {0x82, 0x01, 0x09}, 6},  // 265
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caDescriptors);
        const Bytes pmt = pmtSection(9, 0, join(repeat(caDescriptor(0x0100, 0x0400), c.caDescriptors)), {});
        const Bytes apdu = format(pmt);
        ASSERT_FALSE(apdu.empty());
        EXPECT_EQ(Bytes(apdu.begin() + 3, apdu.begin() + 3 + c.lengthField.size()), c.lengthField);
        EXPECT_EQ(apdu[c.listManagementAt], CAS_LIST_MANAGEMENT_ONLY);
    }
}

TEST(CaPmtFormat, LongProgramInfoIsReadWhole) {
    // 50 CA descriptors: program_info_length 300, the streams start at byte 312.
    const Bytes pmt = pmtSection(9, 0, join(repeat(caDescriptor(0x0100, 0x0400), 50)), {{0x1B, 0x0500, {}}});
    // Makes sure the length needs more than eight bits. Reading the low byte alone would give 44
    // and start the stream loop in the middle of the descriptors.
    ASSERT_EQ(((pmt[10] & 0x0F) << 8) | pmt[11], 300);
    const Bytes apdu = format(pmt);
    ASSERT_FALSE(apdu.empty());
    EXPECT_EQ(Bytes(apdu.end() - 5, apdu.end()), (Bytes{0x1B, 0xE5, 0x00, 0x00, 0x00}));
    // 312 is made up of 4 bytes up to the version, 2 for the info length, 1 command byte, 300
    // descriptor bytes and 5 for the stream.
    EXPECT_EQ(Bytes(apdu.begin() + 3, apdu.begin() + 6), (Bytes{0x82, 0x01, 0x38})) << "312 body bytes";
    EXPECT_EQ(Bytes(apdu.begin() + 10, apdu.begin() + 12), (Bytes{0x01, 0x2D})) << "1 + 300";
}

TEST(CaPmtFormat, SectionsThatDoNotHoldTheirLoopsAreRefused) {
    zeb::test::TraceCapture trace;
    const Bytes noStreams = pmtSection(3, 0, caDescriptor(0x0100, 0x0400), {});
    // Three tag bytes, one length byte, and a body of 4 + 2 + 1 + 6 = 13 bytes.
    EXPECT_EQ(format(noStreams).size(), 3u + 1 + 13) << "program info followed by the CRC: no stream entry";

    Bytes infoIntoCrc = pmtSection(3, 0, caDescriptor(0x0100, 0x0400), {});
    // The true length is 6, so 10 takes in exactly the four CRC bytes. The section still holds
    // that many bytes, which is why the CRC has to be kept out of the loop's limit.
    infoIntoCrc[11] = 10;  // program_info_length reaches the CRC
    Bytes esPastEnd = pmtSection(3, 0, {}, {{0x0F, 0x0102, languageDescriptor("eng")}});
    // Counted from the end: 4 CRC bytes, the 6-byte descriptor, then the low byte of
    // ES_info_length.
    esPastEnd[esPastEnd.size() - 4 - 6 - 1] = 12;  // ES_info_length 12 where 6 bytes are left
    const Bytes whole = scrambledServicePmt();
    const Bytes truncated(whole.begin(), whole.end() - 1);
    Bytes entryIntoCrc = pmtSection(3, 0, {}, {});
    entryIntoCrc.insert(entryIntoCrc.end() - 4, 0x1B);  // a stream starting one byte before the CRC
    // Adjusts section_length to the inserted byte, so that the section passes the size check and
    // is refused for the incomplete stream head.
    entryIntoCrc[2] = static_cast<u8>(entryIntoCrc.size() - 3);
    const struct {
        const char *name;
        Bytes section;
    } refused[] = {
        {"four bytes", Bytes(whole.begin(), whole.begin() + 4)},
        {"program_info_length reaches the CRC", infoIntoCrc},
        {"ES_info_length runs past the section", esPastEnd},
        {"fewer bytes than section_length + 3", truncated},
        {"a stream head cut by the CRC", entryIntoCrc},
    };
    for (const auto &c : refused) EXPECT_TRUE(format(c.section).empty()) << c.name;
    // Of the five refused sections one fails the parameter check and four fail while being read;
    // the accepted section above adds to neither count.
    EXPECT_EQ(trace.count("cas_format_ca_pmt()- invalid parameters"), 1u);
    EXPECT_EQ(trace.count("cas_format_ca_pmt() - return ERROR"), 4u);
}

TEST(CaPmtFormat, DescriptorCopyNeedsRoomToSpare) {
    const Bytes loop = join({caDescriptor(1, 2), languageDescriptor("eng"), descriptor(0x09, {0x01, 0x02, 0x03})});
    u8 out[32];
    u32 capacity = sizeof out;
    ASSERT_EQ(cas_GetCaDescritorFromInfo(out, &capacity, loop.data(), static_cast<u32>(loop.size())), 0);
    EXPECT_EQ(Bytes(out, out + capacity), join({caDescriptor(1, 2), descriptor(0x09, {0x01, 0x02, 0x03})}));
    // The CA descriptor takes 6 bytes and the scrambling one 5. A buffer of just that size is
    // refused, so callers have to provide more than the result needs.
    capacity = 11;  // exactly what would be copied
    EXPECT_EQ(cas_GetCaDescritorFromInfo(out, &capacity, loop.data(), static_cast<u32>(loop.size())), -1);
    Bytes overhanging = caDescriptor(1, 2);
    // Claims 9 bytes of content where 4 follow. This is not an error: the call succeeds and copies
    // nothing.
    overhanging[1] = 9;
    capacity = sizeof out;
    ASSERT_EQ(cas_GetCaDescritorFromInfo(out, &capacity, overhanging.data(), static_cast<u32>(overhanging.size())), 0);
    EXPECT_EQ(capacity, 0u) << "a descriptor running past its loop is left out";
    EXPECT_EQ(cas_GetCaDescritorFromInfo(nullptr, &capacity, loop.data(), 4), -1);
    EXPECT_EQ(cas_GetCaDescritorFromInfo(out, &capacity, loop.data(), 0), -1);
}

// ---- To the stick ---------------------------------------------------------------------------------

// The stick opened without the link's threads; the CA PMTs it received are read back from it.
class CaPmtToStick : public ::testing::Test {
protected:
    // The folder has to be configured before the status check, which opens the stick. Network and
    // stream are set to fixed values because the choice between ONLY and UPDATE depends on them.
    void SetUp() override {
        folder_.configure();
        ASSERT_EQ(UsbStick_CheckStatus(), 1);
        PSISI_SetCurOrgNetId(0x2000);
        PSISI_SetCurTsId(0x0001);
    }
    static std::vector<Bytes> received() {
        std::vector<Bytes> all;
        for (size_t i = 0; i < vstick_ca_pmt_count(); ++i) {
            Bytes apdu(4096);
            const long length = vstick_ca_pmt(i, apdu.data(), apdu.size());
            // A failed read gives an empty entry and not a missing one, so the number and order of
            // the CA PMTs are kept.
            apdu.resize(length > 0 ? static_cast<size_t>(length) : 0);
            all.push_back(apdu);
        }
        return all;
    }
    // 0xEE is no list management value used here and marks an APDU too short to have one. The
    // fixed offset holds for APDUs with a one-byte length field.
    static u8 listManagementOf(const Bytes &apdu) { return apdu.size() > 4 ? apdu[4] : 0xEE; }
    StickFolder folder_;
};

// The second send of the same service must differ from the first in the list management byte
// alone.
TEST_F(CaPmtToStick, ScrambledServiceGoesOnlyThenUpdate) {
    const Bytes pmt = scrambledServicePmt();
    ASSERT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), 0);
    ASSERT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), 0);
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], scrambledServiceCaPmt());
    Bytes update = scrambledServiceCaPmt();
    update[4] = CAS_LIST_MANAGEMENT_UPDATE;
    EXPECT_EQ(got[1], update);
    vstick_violations_t violations{};
    vstick_get_violations(&violations);
    EXPECT_EQ(violations.length_mismatch + violations.malformed, 0u);
}

// UPDATE (5) is sent only if network, stream and service all equal those of the last send; any
// change, or a reset, gives ONLY (3). The seven sends are: service 1, service 2, service 2 again,
// new stream, new network, the same again, and after the reset, which makes 3, 3, 5, 3, 3, 5, 3.
TEST_F(CaPmtToStick, ListManagementFollowsNetworkTransportStreamAndService) {
    const Bytes service1 = scrambledServicePmt();
    const Bytes service2 = pmtSection(2, 0, {}, {{0x1B, 0x0200, {}}});
    const auto send = [](const Bytes &pmt) { return cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())); };
    ASSERT_EQ(send(service1), 0);
    ASSERT_EQ(send(service2), 0);
    ASSERT_EQ(send(service2), 0);
    PSISI_SetCurTsId(0x0002);  // the same service id in another multiplex
    ASSERT_EQ(send(service2), 0);
    PSISI_SetCurOrgNetId(0x2001);
    ASSERT_EQ(send(service2), 0);
    ASSERT_EQ(send(service2), 0);
    cas_reset_list_management();  // the stick was removed
    ASSERT_EQ(send(service2), 0);
    std::vector<u8> management;
    for (const Bytes &apdu : received()) management.push_back(listManagementOf(apdu));
    EXPECT_EQ(management, (std::vector<u8>{3, 3, 5, 3, 3, 5, 3}));
}

TEST_F(CaPmtToStick, FailuresAreReportedAndLeaveTheLastServiceAsItWas) {
    zeb::test::TraceCapture trace;
    const Bytes pmt = scrambledServicePmt();
    vstick_unplug();
    EXPECT_EQ(UsbStick_CheckStatus(), 0) << "the link closes the stick that went";
    // A failed send must not be remembered as the last service, or the first send after plugging
    // in again would go out as UPDATE.
    EXPECT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), -1);
    EXPECT_EQ(trace.count("cas_send_program_pmt() - send ca pmt failure."), 1u);
    EXPECT_EQ(cas_send_ca_pmt(3, scrambledServiceCaPmt().data(), 34), -1) << "the write failed";
    vstick_plug();
    ASSERT_EQ(UsbStick_CheckStatus(), 1);
    ASSERT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), 0);
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(listManagementOf(got[0]), CAS_LIST_MANAGEMENT_ONLY) << "the stick never had this service";

    EXPECT_EQ(cas_send_program_pmt(nullptr, 10), -1);
    EXPECT_EQ(cas_send_program_pmt(pmt.data(), 0), -1);
    EXPECT_EQ(cas_send_ca_pmt(3, nullptr, 34), -1);
    EXPECT_EQ(cas_send_ca_pmt(3, scrambledServiceCaPmt().data(), 0), -1);
    // 0x82 announces two length bytes but one is there. List management would be at offset 6 of a
    // 5-byte APDU, so the call has to refuse it before writing that byte.
    const Bytes longForm = {0x9F, 0x80, 0x32, 0x82, 0x01};  // its list-management byte lies beyond
    EXPECT_EQ(cas_send_ca_pmt(3, longForm.data(), static_cast<u32>(longForm.size())), -1);
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(CaPmtToStick, SendSetsTheFirstBodyByteOfACopy) {
    // 43 descriptors force a three-byte length field, which puts the first body byte at offset 6
    // and not at 4.
    const Bytes pmt = pmtSection(9, 0, join(repeat(caDescriptor(0x0100, 0x0400), 43)), {});
    Bytes apdu = format(pmt);
    const Bytes before = apdu;
    ASSERT_EQ(cas_send_ca_pmt(CAS_LIST_MANAGEMENT_UPDATE, apdu.data(), static_cast<u32>(apdu.size())), 0);
    EXPECT_EQ(apdu, before) << "the caller's APDU is left as it was";
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), 1u);
    Bytes expected = before;
    expected[6] = CAS_LIST_MANAGEMENT_UPDATE;
    EXPECT_EQ(got[0], expected);
}

// ---- The CA support resource ------------------------------------------------------------------

xmsg_t proxyMessage(u8 type, u16 ssnb) {
    xmsg_t msg{};
    msg.type = type;
    msg.sndrcver = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_RM);
    if (type == APP_OPEN_SS_REQ) {
        msg.m_bd.open_ss_req.tcid = 1;
        msg.m_bd.open_ss_req.ssnb = ssnb;
        // The opening request names the connection and the resource as well; the other message
        // types made here carry the session number alone.
        msg.m_bd.open_ss_req.ressId = CAS_RESOURCE_ID;
    } else {
        msg.m_bd.session.ssnb = ssnb;
    }
    return msg;
}

// An APP_APDU as the proxy hands it: the block stays the proxy's.
xmsg_t apduMessage(u16 ssnb, Bytes &apdus) {
    xmsg_t msg{};
    msg.type = APP_APDU;
    msg.sndrcver = ITC_SNDRCVER(ITC_AID_RM, ITC_AID_RM);
    msg.m_bd.m_app_apdu.ssnb = ssnb;
    msg.m_bd.m_app_apdu.length = apdus.size();
    // The message points into the caller's vector, which therefore must outlive the message and
    // must not be resized meanwhile.
    msg.m_bd.m_app_apdu.m_pbApdu = apdus.data();
    return msg;
}

TEST_F(CaPmtToStick, ResourceOpensEightSessionsAndResendsOnCaInfo) {
    ks_trace_set_level(11, KS_TRACE_INFO);
    zeb::test::TraceCapture trace;
    // Receives the answers sent to the proxy, so it has to exist before the first message is
    // handled.
    CiTask proxy(ITC_AID_RM);
    ASSERT_EQ(cas_init(), 0);
    // Asks for one session more than the table holds. The last request is handled without an error
    // but answered with the table-full status.
    for (u16 ssnb = 1; ssnb <= CAS_MAX_SESSIONS + 1; ++ssnb) {
        const xmsg_t open = proxyMessage(APP_OPEN_SS_REQ, ssnb);
        ASSERT_EQ(cas_on_message(&open), 0);
        xmsg_t answer{};
        ASSERT_TRUE(proxy.next(&answer));
        EXPECT_EQ(answer.type, APP_OPEN_SS_RSP);
        EXPECT_EQ(answer.sndrcver, 0x55);
        EXPECT_EQ(answer.m_bd.open_ss_rsp.ssnb, ssnb);
        EXPECT_EQ(answer.m_bd.open_ss_rsp.tcid, 1);
        EXPECT_EQ(answer.m_bd.open_ss_rsp.ressId, CAS_RESOURCE_ID);
        EXPECT_EQ(answer.m_bd.open_ss_rsp.status, ssnb <= CAS_MAX_SESSIONS ? 0 : CAS_SESSION_TABLE_FULL);
    }
    // Session 3 gives up its entry in the full table, and the new session 20 can be opened only
    // because of that.
    const xmsg_t broken = proxyMessage(APP_SS_BROKEN, 3);
    cas_on_message(&broken);
    const xmsg_t reopen = proxyMessage(APP_OPEN_SS_REQ, 20);
    cas_on_message(&reopen);
    xmsg_t answer{};
    ASSERT_TRUE(proxy.next(&answer));
    EXPECT_EQ(answer.m_bd.open_ss_rsp.status, 0) << "the broken session's entry is free again";

    Bytes caInfo = {0x9F, 0x80, 0x31, 0x04, 0x00, 0x00, 0x00, 0x01};
    xmsg_t info = apduMessage(20, caInfo);
    cas_on_message(&info);
    EXPECT_EQ(trace.count("send capmt failure"), 0u) << "no CA PMT kept yet: nothing to hand over";
    EXPECT_TRUE(received().empty());

    const Bytes pmt = scrambledServicePmt();
    // Sent twice so that the last one went out as UPDATE. The CA info must then bring a third CA
    // PMT with ONLY, which shows that the repeat does not simply reuse the last list management
    // byte.
    ASSERT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), 0);
    ASSERT_EQ(cas_send_program_pmt(pmt.data(), static_cast<i32>(pmt.size())), 0);
    cas_on_message(&info);
    EXPECT_EQ(trace.count("system_id1=0x0001"), 2u);
    const std::vector<Bytes> got = received();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], scrambledServiceCaPmt()) << "the kept copy again, with list management 3";

    // Two APDUs in one block: a reply without a body and an unknown tag with one byte. Both trace
    // lines must appear, so the handler has to go on after the first.
    Bytes twoApdus = {0x9F, 0x80, 0x33, 0x00, 0x9F, 0x80, 0x77, 0x01, 0x00};
    xmsg_t replies = apduMessage(20, twoApdus);
    cas_on_message(&replies);
    EXPECT_EQ(trace.count("ca pmt reply recevied"), 1u);
    EXPECT_EQ(trace.count("unknown apdutag=0x9F8077"), 1u);
    // Announces 8 body bytes but holds one, so it is reported as an error and causes no resend.
    Bytes cut = {0x9F, 0x80, 0x31, 0x08, 0x00};
    xmsg_t bad = apduMessage(20, cut);
    cas_on_message(&bad);
    EXPECT_EQ(trace.count("cas_on_message() - apdu error"), 1u);
    // The same CA info that caused a resend on session 20. Session 99 is not open, so the number
    // of CA PMTs received must stay at 3.
    Bytes unknownSession = caInfo;
    xmsg_t stray = apduMessage(99, unknownSession);
    cas_on_message(&stray);
    EXPECT_EQ(trace.count("not found ssnb=99"), 1u);
    EXPECT_EQ(received().size(), 3u);
}

}  // namespace
