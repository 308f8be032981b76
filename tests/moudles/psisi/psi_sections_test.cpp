// The byte-level decoders: every table and descriptor the parsers act on, and every inner length
// that runs past its bounds failing the whole section.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "psi_builders.h"
#include "psi_sections.h"

namespace {

using namespace psitest;
using zeb::test::psiSection;
namespace psi = zeb::psi;

// Takes exactly size bytes, zeros included, so it also serves to compare whole descriptor loops as
// strings.
std::string str(const psi::Span &s) { return std::string(reinterpret_cast<const char *>(s.data), s.size); }

// Decodes the descriptor loop of bytes (without length field). Decoded entries point into the
// bytes as they do into a section, so a copy of the bytes is kept for the rest of the run.
std::vector<psi::Descriptor> descriptorsOf(const Bytes &bytes, bool expectOk = true) {
    // A deque keeps references to its elements valid when more are appended, so spans from earlier
    // calls stay usable. Nothing is ever removed, which suits the small inputs of these tests.
    static std::deque<Bytes> kept;
    const Bytes &loop = kept.emplace_back(bytes);
    std::vector<psi::Descriptor> out;
    // Passing expectOk as false turns the same helper into a check that the loop is refused. As
    // this is an EXPECT, the function returns whatever was decoded either way.
    EXPECT_EQ(psi::decodeDescriptors(psi::Span{loop.data(), loop.size()}, out), expectOk);
    return out;
}

// Looks at the first decoded descriptor only. An empty result can mean that nothing was decoded,
// that it was another kind, or that it held no frequency, so callers who care check the size
// first.
std::vector<psi::DeliveryTuning> tuningsOf(const Bytes &descriptorBytes) {
    const std::vector<psi::Descriptor> decoded = descriptorsOf(descriptorBytes);
    if (decoded.empty()) return {};
    const auto *delivery = std::get_if<psi::DeliveryDescriptor>(&decoded[0]);
    if (!delivery) return {};
    return std::vector<psi::DeliveryTuning>(delivery->tunings.begin(), delivery->tunings.end());
}

// The trailing arguments are version, section_number and last_section_number. patBody sets the
// three reserved bits above each PID, so 0x1FFE travels as 0xFFFE and has to come back without
// them.
TEST(PsiSections, PatListsItsProgramsWithTheirPmtPids) {
    const Bytes section = psiSection(0x00, 0x4800, patBody({{0, 0x10}, {1, 0x100}, {2, 0x1FFE}}), 7, 1, 2);
    psi::Pat pat;
    ASSERT_TRUE(psi::decodePat(section.data(), section.size(), pat));
    EXPECT_EQ(pat.section.tableIdExtension, 0x4800);
    EXPECT_EQ(pat.section.version, 7);
    EXPECT_TRUE(pat.section.currentNext);
    EXPECT_EQ(pat.section.sectionNumber, 1);
    EXPECT_EQ(pat.section.lastSectionNumber, 2);
    ASSERT_EQ(pat.programs.size(), 3u);
    EXPECT_EQ(pat.programs[0].programNumber, 0);
    EXPECT_EQ(pat.programs[0].pid, 0x10);
    EXPECT_EQ(pat.programs[2].programNumber, 2);
    EXPECT_EQ(pat.programs[2].pid, 0x1FFE) << "reserved bits masked off";
}

// Each case breaks one limit while the rest is well formed, and a refusal has to come back as
// false.
TEST(PsiSections, SectionsThatDoNotFitTheirBytesFail) {
    const Bytes pat = psiSection(0x00, 1, patBody({{1, 0x100}}));
    psi::Pat out;
    // section_length one past the bytes given.
    EXPECT_FALSE(psi::decodePat(pat.data(), pat.size() - 1, out));
    // A program entry cut short.
    Bytes cut = psiSection(0x00, 1, cat({patBody({{1, 0x100}}), {0x00, 0x02}}));
    // The body is six bytes, one and a half program entries of four bytes each. The complete first
    // entry must not be enough for success.
    EXPECT_FALSE(psi::decodePat(cut.data(), cut.size(), out));
    // section_length too small for the header and the CRC.
    const Bytes tiny = {0x00, 0xB0, 0x05, 0, 1, 0xC1, 0, 0};
    // All eight bytes announced by section_length 5 are present, so the input is not short. It
    // fails because five header bytes and four CRC bytes need a length of at least 9.
    EXPECT_FALSE(psi::decodePat(tiny.data(), tiny.size(), out));
    // Two bytes end before the low byte of section_length, so the length cannot even be read.
    EXPECT_FALSE(psi::decodePat(pat.data(), 2, out));
}

// Gives each stream a different loop, so a decoder that mixed up the offsets would show in the
// PIDs or the loop sizes.
TEST(PsiSections, PmtKeepsItsStreamsAndTheirDescriptorLoops) {
    const Bytes language = descriptor(0x0A, cat({text("ita"), {0x00}}));
    const Bytes teletext = descriptor(0x56, cat({text("ita"), {0x09, 0x00}, text("ita"), {0x17, 0x77}}));
    const Bytes subtitling = descriptor(0x59, cat({text("deu"), {0x10, 0x00, 0x01, 0x00, 0x02}}));
    const Bytes section = psiSection(0x02, 0x0011, pmtBody(0x100, descriptor(0x09, {0x01, 0x00, 0xE1, 0x00}),
                                                           {{0x02, 0x100, {}}, {0x03, 0x101, language},
                                                            {0x06, 0x102, teletext}, {0x06, 0x103, subtitling}}),
                                     3);
    psi::Pmt pmt;
    ASSERT_TRUE(psi::decodePmt(section.data(), section.size(), pmt));
    EXPECT_EQ(pmt.section.tableIdExtension, 0x0011);
    EXPECT_EQ(pmt.pcrPid, 0x100);
    // Tag, length and four body bytes; the 12-bit length field in front of the loop is not part of
    // the span.
    EXPECT_EQ(pmt.programDescriptors.size, 6u);
    ASSERT_EQ(pmt.streams.size(), 4u);
    EXPECT_EQ(pmt.streams[1].streamType, 0x03);
    EXPECT_EQ(pmt.streams[1].pid, 0x101);
    // The loop is handed on undecoded and compared byte for byte with what was put in.
    EXPECT_EQ(str(pmt.streams[1].descriptors), str(psi::Span{language.data(), language.size()}));
    EXPECT_EQ(pmt.streams[2].descriptors.size, teletext.size());
    EXPECT_EQ(pmt.streams[3].descriptors.size, subtitling.size());
    // None of the three is a descriptor the service lists are fed from.
    EXPECT_TRUE(descriptorsOf(cat({language, teletext, subtitling})).empty());
}

// One malformed section and the text printed if it is accepted. The first byte, the table_id,
// selects the decoder, so the section must not be empty.
struct Overrun {
    const char *what;
    Bytes section;
};

class InnerLengthOverrun : public ::testing::TestWithParam<Overrun> {};

// The bad length may sit in the table's structure or inside a descriptor. For SDT and NIT the
// descriptor loops are decoded as well, and a refusal at either level satisfies the row.
TEST_P(InnerLengthOverrun, FailsTheWholeSection) {
    const Bytes &s = GetParam().section;
    psi::Pmt pmt;
    psi::Sdt sdt;
    psi::Nit nit;
    psi::Tot tot;
    // Starts as true so that a row fails unless some decoder refuses it.
    bool decoded = true;
    std::vector<psi::Descriptor> descriptors;
    switch (s[0]) {
    // Nothing else is called for a PMT, so decodePmt itself has to notice a descriptor longer than
    // its loop. The same holds for decodeTot below.
    case 0x02: decoded = psi::decodePmt(s.data(), s.size(), pmt); break;
    case 0x42:
        decoded = psi::decodeSdt(s.data(), s.size(), sdt);
        // Joining with the earlier result keeps a refusal from being overwritten by a later loop
        // that decodes well, and skips decoding once something has failed.
        for (const psi::SdtService &service : sdt.services) decoded = decoded && psi::decodeDescriptors(service.descriptors, descriptors);
        break;
    case 0x40:
        decoded = psi::decodeNit(s.data(), s.size(), nit) && psi::decodeDescriptors(nit.networkDescriptors, descriptors);
        for (const psi::NitTransportStream &ts : nit.transportStreams) decoded = decoded && psi::decodeDescriptors(ts.descriptors, descriptors);
        break;
    case 0x73: decoded = psi::decodeTot(s.data(), s.size(), tot); break;
    // Catches a row whose table has no decoder call here, which would otherwise be reported as a
    // wrongly accepted section.
    default: FAIL() << "table " << int(s[0]);
    }
    EXPECT_FALSE(decoded) << GetParam().what;
}

// Thirteen bytes in all: tag, length, type, two length bytes, three for the provider and five for
// the name. The SDT row that declares a loop of 200 puts just these bytes behind it.
const Bytes kName = serviceDescriptor(0x01, "RAI", "Rai 1");

// A TOT whose descriptors_loop_length runs into its CRC_32.
Bytes totLoopIntoCrc() {
    Bytes tot = totSection(0xC079, 0x124500, descriptor(0x58, localTimeOffset("DEU", false, 0x0100, 0xC079, 0, 0x0200)));
    // Byte 9 is the low byte of the loop length, after three header and five UTC_time bytes. The
    // loop holds one 15-byte descriptor, so the length becomes 17 and reaches two bytes into the
    // CRC_32.
    tot[9] = static_cast<uint8_t>(tot[9] + 2);
    return tot;
}

// Most rows declare more bytes than follow. withLength12 takes the false length as its second
// argument, as in program_info_length 40 before two bytes; others write it into the descriptor, as
// in the T2 row with 0x20 before two frequency bytes. Lengths outside the tested one are filled in
// by the builders, so a row reaches the check it names.
INSTANTIATE_TEST_SUITE_P(
    Tables, InnerLengthOverrun,
    ::testing::Values(
        Overrun{"PMT program_info_length", psiSection(0x02, 1, cat({u16be(0xE100), withLength12({0x09, 0x00}, 40)}))},
        Overrun{"PMT ES_info_length", psiSection(0x02, 1, cat({pmtBody(0x100, {}, {}), {0x02}, u16be(0xE100), withLength12({}, 9)}))},
        Overrun{"PMT ES entry cut short", psiSection(0x02, 1, cat({pmtBody(0x100, {}, {}), {0x02, 0xE1}}))},
        Overrun{"PMT descriptor longer than its loop", psiSection(0x02, 1, pmtBody(0x100, {0x0A, 0x09, 'i', 't', 'a'}, {}))},
        Overrun{"SDT descriptors_loop_length", psiSection(0x42, 1, cat({u16be(318), {0xFF}, u16be(1), {0xFD}, u16be(0x8000 | 200), kName}))},
        Overrun{"SDT service_descriptor name length", psiSection(0x42, 1, sdtBody(318, {{1, 3, 4, false, descriptor(0x48, {0x01, 0x03, 'R', 'A', 'I', 0x09, 'R'})}}))},
        Overrun{"SDT service_descriptor provider length", psiSection(0x42, 1, sdtBody(318, {{1, 3, 4, false, descriptor(0x48, {0x01, 0x09, 'R'})}}))},
        Overrun{"NIT network_descriptors_length", psiSection(0x40, 1, cat({withLength12({}, 30), withLength12({})}))},
        Overrun{"NIT transport_stream_loop_length", psiSection(0x40, 1, cat({withLength12({}), withLength12({0x48, 0x00, 0x01, 0x3E, 0xF0, 0x00}, 60)}))},
        Overrun{"NIT transport_descriptors_length", psiSection(0x40, 1, cat({withLength12({}), withLength12(cat({u16be(0x4800), u16be(318), withLength12({0x83, 0x04}, 20)}))}))},
        Overrun{"NIT T2 frequency_loop_length", psiSection(0x40, 1, nitBody(descriptor(0x7F, {0x04, 0x00, 0x80, 0x01, 0x00, 0x01, 0x00, 0x01, 0x20, 0x02, 0xD3}), {}))},
        Overrun{"NIT T2 subcell_info_loop_length", psiSection(0x40, 1, nitBody(descriptor(0x7F, {0x04, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0xD3, 0x4C, 0x00, 0x0A, 0x01}), {}))},
        Overrun{"NIT logical channel list name length", psiSection(0x40, 1, nitBody({}, {{0x4800, 318, descriptor(0x86, {0x01, 0x30, 'A', 'B', 'C', 'D'})}}))},
        Overrun{"NIT logical channel list end past the descriptor", psiSection(0x40, 1, nitBody({}, {{0x4800, 318, descriptor(0x86, {0x01, 0x01, 'A', 0x40, 'D', 'E', 0x00, 0x01, 0x80, 0x01})}}))},
        Overrun{"TOT descriptors_loop_length", totLoopIntoCrc()},
        Overrun{"TOT descriptor longer than its loop", totSection(0xC079, 0x124500, {0x58, 0x20, 'D', 'E', 'U'})}));

TEST(PsiSections, SdtServicesCarryFlagsStatusAndDescriptors) {
    // The first service has running status 4, free CA off and 13 descriptor bytes, so its status
    // and length word is 0x800D. The second has status 1, free CA on and no descriptors, which
    // gives 0x3000.
    const Bytes section = psiSection(0x42, 0x4800, sdtBody(318, {{0x0D01, 0x3, 4, false, kName}, {0x0D02, 0x1, 1, true, {}}}), 5);
    psi::Sdt sdt;
    ASSERT_TRUE(psi::decodeSdt(section.data(), section.size(), sdt));
    EXPECT_EQ(sdt.section.tableIdExtension, 0x4800);
    EXPECT_EQ(sdt.originalNetworkId, 318);
    ASSERT_EQ(sdt.services.size(), 2u);
    EXPECT_EQ(sdt.services[0].serviceId, 0x0D01);
    EXPECT_EQ(sdt.services[0].eitFlags, 0xFF) << "the byte as broadcast";
    // status keeps the top four bits of that word: running_status moved up by one, with free_CA in
    // the lowest bit. The second service therefore gives 3.
    EXPECT_EQ(sdt.services[0].status, 4 << 1);
    EXPECT_EQ(sdt.services[1].eitFlags, 0xFD);
    EXPECT_EQ(sdt.services[1].status, (1 << 1) | 1);
    // The table decoder leaves descriptor loops as spans, so the same descriptor bytes are decoded
    // here on their own.
    const std::vector<psi::Descriptor> decoded = descriptorsOf(kName);
    ASSERT_EQ(decoded.size(), 1u);
    const auto &service = std::get<psi::ServiceDescriptor>(decoded[0]);
    EXPECT_EQ(service.serviceType, 0x01);
    EXPECT_EQ(str(service.providerName), "RAI");
    EXPECT_EQ(str(service.serviceName), "Rai 1");
}

// Two transport streams, the second with an empty loop, check that a stream without descriptors
// still gets its entry and that both inner loops are delimited separately.
TEST(PsiSections, NitKeepsNetworkAndTransportStreamLoops) {
    const Bytes network = cat({descriptor(0x40, text("Rete A")), terrestrialDelivery(474000000, 0)});
    const Bytes section = psiSection(0x40, 0x3001, nitBody(network, {{0x4800, 318, lcnDescriptor({{1, true, 1}})},
                                                                       {0x4801, 318, {}}}), 2);
    psi::Nit nit;
    ASSERT_TRUE(psi::decodeNit(section.data(), section.size(), nit));
    EXPECT_EQ(nit.section.tableId, 0x40);
    EXPECT_EQ(nit.section.tableIdExtension, 0x3001);
    // 21 bytes: 8 for the network name descriptor and 13 for the terrestrial delivery descriptor.
    EXPECT_EQ(nit.networkDescriptors.size, network.size());
    ASSERT_EQ(nit.transportStreams.size(), 2u);
    EXPECT_EQ(nit.transportStreams[0].transportStreamId, 0x4800);
    EXPECT_EQ(nit.transportStreams[0].originalNetworkId, 318);
    // One logical channel entry of four bytes plus tag and length.
    EXPECT_EQ(nit.transportStreams[0].descriptors.size, 6u);
    EXPECT_EQ(nit.transportStreams[1].descriptors.size, 0u);
}

TEST(PsiDescriptors, DeliveryFrequenciesAreConvertedFromTenHertzUnitsToKilohertz) {
    // The builder stores 474000000 Hz as 47400000 units of 10 Hz, and the decoder divides by 100
    // to reach 474000 kHz. Bandwidth field 1 stands for 7 MHz.
    const std::vector<psi::DeliveryTuning> t = tuningsOf(terrestrialDelivery(474000000, 1));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].frequencyKHz, 474000u);
    EXPECT_EQ(t[0].bandwidth, 7);
    EXPECT_EQ(t[0].tunerType, 0);

    // Without tfs_flag each cell has exactly one frequency and no length byte before it. The
    // tunings come in broadcast order: first cell, second cell, then the second cell's transposer.
    const std::vector<psi::DeliveryTuning> single =
        tuningsOf(t2Delivery(1, 0, false, {{1, {538000000}, {}}, {2, {546000000}, {554000000}}}));
    ASSERT_EQ(single.size(), 3u);
    EXPECT_EQ(single[0].frequencyKHz, 538000u);
    EXPECT_EQ(single[0].bandwidth, 8);
    // The tuner type tells the two delivery descriptors apart: 3 for T2 here, 0 for the
    // terrestrial one above.
    EXPECT_EQ(single[0].tunerType, 3);
    EXPECT_EQ(single[1].frequencyKHz, 546000u);
    EXPECT_EQ(single[2].frequencyKHz, 554000u) << "a subcell gives its transposer frequency";

    // With tfs_flag a length byte, here 8, precedes the cell's frequencies, and each of them
    // becomes a tuning with the descriptor's bandwidth.
    const std::vector<psi::DeliveryTuning> tfs = tuningsOf(t2Delivery(0, 2, true, {{7, {490000000, 498000000}, {}}}));
    ASSERT_EQ(tfs.size(), 2u);
    EXPECT_EQ(tfs[0].frequencyKHz, 490000u);
    EXPECT_EQ(tfs[1].frequencyKHz, 498000u);
    EXPECT_EQ(tfs[1].bandwidth, 6);
}

TEST(PsiDescriptors, ShortT2DeliveryDescriptorsCarryNoFrequency) {
    const Bytes full = {0x04, 0x00, 0x80, 0x01, 0x00, 0x00};
    // Four bytes end after the T2 system id, five and six add the flag bytes, and none of them
    // reaches a cell. tuningsOf also expects the decoding to succeed, so a short descriptor is
    // accepted rather than treated as an error.
    for (long length : {4, 5, 6}) {
        EXPECT_TRUE(tuningsOf(descriptor(0x7F, Bytes(full.begin(), full.begin() + length))).empty()) << length;
    }
    // Another extension is not a delivery descriptor.
    EXPECT_TRUE(descriptorsOf(descriptor(0x7F, {0x06, 0x01, 0x02})).empty());
}

TEST(PsiDescriptors, LogicalChannelsOfBothForms) {
    // 0x3FF is the largest number the ten bits hold. Its upper two bits share a byte with the
    // visible flag and the reserved bits, here 0x7F, so a wrong mask would alter the number or the
    // flag.
    const std::vector<psi::Descriptor> first = descriptorsOf(lcnDescriptor({{0x0D01, true, 1}, {0x0D02, false, 0x3FF}}));
    ASSERT_EQ(first.size(), 1u);
    const auto &lcn = std::get<psi::LogicalChannelDescriptor>(first[0]);
    // True for tag 0x83 and false for tag 0x86 below; both forms decode to the same type, and this
    // flag keeps them apart.
    EXPECT_TRUE(lcn.lookUpByNetworkId);
    ASSERT_EQ(lcn.channels.size(), 2u);
    EXPECT_EQ(lcn.channels[0].serviceId, 0x0D01);
    EXPECT_TRUE(lcn.channels[0].visible);
    EXPECT_EQ(lcn.channels[0].number, 1);
    EXPECT_FALSE(lcn.channels[1].visible);
    EXPECT_EQ(lcn.channels[1].number, 0x3FF);

    // An empty list, then one with entries.
    const Bytes list0 = lcnListBody(0, 1, "HD", {});
    // The stored end counts from the start of the descriptor body, so the builder needs the size
    // of the list before it. That is 5 bytes; adding 6 for id and name, 3 for end and spare bytes
    // and 12 for the entries gives 26.
    const Bytes list1 = lcnListBody(list0.size(), 2, "Alle", {{0x0D01, true, 21}, {0x0D02, true, 22}, {0x0D03, false, 0x301}});
    const Bytes listsDescriptor = descriptor(0x86, cat({list0, list1}));
    const std::vector<psi::Descriptor> second = descriptorsOf(listsDescriptor);
    ASSERT_EQ(second.size(), 1u);
    const auto &lists = std::get<psi::LogicalChannelDescriptor>(second[0]);
    EXPECT_FALSE(lists.lookUpByNetworkId);
    // Channels of all lists go into one sequence in broadcast order, and the empty first list adds
    // none. Reading it wrongly would shift everything after it.
    ASSERT_EQ(lists.channels.size(), 3u);
    EXPECT_EQ(lists.channels[0].number, 21);
    EXPECT_EQ(lists.channels[1].serviceId, 0x0D02);
    EXPECT_EQ(lists.channels[2].serviceId, 0x0D03);
    EXPECT_FALSE(lists.channels[2].visible);
    EXPECT_EQ(lists.channels[2].number, 0x301);
}

// Four descriptors go in and two come out: tags 0x4A and 0x5F are passed over without failing the
// loop.
TEST(PsiDescriptors, ServiceListEmptyDescriptorsAndUnhandledTags) {
    const std::vector<psi::Descriptor> decoded =
        descriptorsOf(cat({descriptor(0x41, {0x0D, 0x01, 0x01, 0x0D, 0x02, 0x02, 0x0D}), descriptor(0x48, {}),
                           descriptor(0x4A, {1, 2, 3}), descriptor(0x5F, {0, 0, 0, 0x22})}));
    ASSERT_EQ(decoded.size(), 2u);
    const auto &list = std::get<psi::ServiceListDescriptor>(decoded[0]);
    // Seven bytes hold two entries of three bytes each, and the odd byte is ignored rather than
    // refused.
    ASSERT_EQ(list.entries.size(), 2u) << "the trailing byte is not an entry";
    EXPECT_EQ(list.entries[1].serviceId, 0x0D02);
    EXPECT_EQ(list.entries[1].serviceType, 0x02);
    // An empty descriptor is reported with its tag instead of being dropped or decoded as a
    // service with blank names.
    EXPECT_EQ(std::get<psi::EmptyDescriptor>(decoded[1]).tag, 0x48);
    // A descriptor running past its loop.
    descriptorsOf({0x48, 0x05, 0x01, 0x00}, false);
}

// The largest body of each list-carrying descriptor (255 bytes, or as close as its entries come):
// every entry is kept, the last one read right.
TEST(PsiDescriptors, FullDescriptorsKeepEveryEntry) {
    Bytes serviceList;
    // 85 entries of three bytes fill the 255 bytes of a descriptor body exactly.
    for (uint16_t i = 0; i < 85; ++i) serviceList = cat({serviceList, u16be(static_cast<uint16_t>(0x0100 + i)), {0x19}});
    std::vector<Lcn> channels;
    // 63 entries of four bytes make 252; one more would give 256, which the length byte cannot
    // hold. Even indexes are visible, so the last entry, index 62, is visible and has number 63.
    for (uint16_t i = 0; i < 63; ++i) channels.push_back({static_cast<uint16_t>(0x0200 + i), i % 2 == 0, static_cast<uint16_t>(i + 1)});
    std::vector<uint32_t> frequencies;
    // The body takes 6 leading bytes, 2 for the cell id, 1 for the frequency length, 244 for 61
    // frequencies and 1 for the empty subcell loop: 254 in all. Another frequency would not fit.
    for (uint32_t i = 0; i < 61; ++i) frequencies.push_back(474000000 + i * 8000000);
    struct Row {
        const char *name;
        Bytes descriptor;
        size_t count;
    };
    const Row rows[] = {
        {"service list", descriptor(0x41, serviceList), 85},
        {"logical channels", lcnDescriptor(channels), 63},
        {"T2 delivery, tfs", t2Delivery(0, 0, true, {{1, frequencies, {}}}), 61},
    };
    for (const Row &row : rows) {
        // 257 is tag, length and 255 body bytes. The builder cuts the size to one byte, so a
        // larger body would carry a false length and test something else.
        ASSERT_LE(row.descriptor.size(), 257u) << row.name;
        const std::vector<psi::Descriptor> decoded = descriptorsOf(row.descriptor);
        ASSERT_EQ(decoded.size(), 1u) << row.name;
        // The decoded kind selects the checks, so each row needs no code of its own.
        if (const auto *list = std::get_if<psi::ServiceListDescriptor>(&decoded[0])) {
            ASSERT_EQ(list->entries.size(), row.count);
            EXPECT_EQ(list->entries[row.count - 1].serviceId, 0x0100 + 84);
            EXPECT_EQ(list->entries[row.count - 1].serviceType, 0x19);
        } else if (const auto *lcn = std::get_if<psi::LogicalChannelDescriptor>(&decoded[0])) {
            ASSERT_EQ(lcn->channels.size(), row.count);
            EXPECT_EQ(lcn->channels[row.count - 1].serviceId, 0x0200 + 62);
            EXPECT_EQ(lcn->channels[row.count - 1].number, 63);
            EXPECT_TRUE(lcn->channels[row.count - 1].visible);
        } else {
            // Whatever is neither of the two lists is taken for the T2 row. tuningsOf gives an
            // empty vector for any other kind, so a wrong type fails on the count.
            const std::vector<psi::DeliveryTuning> t = tuningsOf(row.descriptor);
            ASSERT_EQ(t.size(), row.count) << row.name;
            // The last frequency is 474 MHz plus 60 steps of 8 MHz, 954000 kHz.
            EXPECT_EQ(t.back().frequencyKHz, (474000000u + 60u * 8000000u) / 1000u);
            EXPECT_EQ(t.back().bandwidth, 8);
        }
    }
}

TEST(PsiDescriptors, ServiceTypeAndBandwidthTables) {
    // Many broadcast types share one internal value: 0x01, 0x04, 0x05 and 0x16 to 0x18 all give 1,
    // for instance. 0x03, 0x06, 0x20, 0x80 and 0xFF give 0.
    const std::pair<uint8_t, uint8_t> types[] = {{0x01, 1}, {0x02, 2}, {0x03, 0}, {0x04, 1}, {0x05, 1}, {0x06, 0},
                                                 {0x07, 2}, {0x0A, 2}, {0x0C, 4}, {0x11, 3}, {0x16, 1}, {0x17, 1},
                                                 {0x18, 1}, {0x19, 3}, {0x1F, 3}, {0x20, 0}, {0x80, 0}, {0xFF, 0}};
    for (const auto &[type, internal] : types) EXPECT_EQ(psi::internalServiceType(type), internal) << int(type);
    // The T2 field has four bits against three in the terrestrial descriptor, so 15 is a possible
    // input. Fields 6 and 15 give 0, and 5 gives 0xB0, which is not a width in MHz like the
    // entries before it.
    const std::pair<uint8_t, uint8_t> widths[] = {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 10}, {5, 0xB0}, {6, 0}, {15, 0}};
    for (const auto &[field, bandwidth] : widths) EXPECT_EQ(psi::bandwidthFromField(field), bandwidth) << int(field);
}

TEST(PsiSections, TimeTables) {
    // EN 300 468's example: 1993-10-13 12:45:00.
    const Bytes tdt = tdtSection(0xC079, 0x124500);
    psi::Tdt t;
    ASSERT_TRUE(psi::decodeTdt(tdt.data(), tdt.size(), t));
    // 0xC079 is day 49273, which is 8686 days after 1970-01-01, or 750470400 seconds; 12:45:00
    // adds 45900.
    EXPECT_EQ(t.utcSeconds, 750516300u);
    // The pointer leads into the section itself, just past the three header bytes, so the section
    // has to outlive the decoded table.
    EXPECT_EQ(t.utcTime, tdt.data() + 3);
    // A TDT is eight bytes long, so this cuts off the seconds.
    EXPECT_FALSE(psi::decodeTdt(tdt.data(), 7, t));

    // Two entries share one descriptor, and an empty descriptor of the same tag follows; it must
    // neither fail the loop nor add an offset.
    const Bytes tot = totSection(0xC079, 0x124500,
                                 cat({descriptor(0x58, cat({localTimeOffset("GBR", false, 0x0000, 0xC079, 0x010000, 0x0100),
                                                            localTimeOffset("DEU", true, 0x0130, 0xC07A, 0x020000, 0x0230)})),
                                      descriptor(0x58, {})}));
    psi::Tot o;
    ASSERT_TRUE(psi::decodeTot(tot.data(), tot.size(), o));
    EXPECT_EQ(o.utcSeconds, 750516300u);
    ASSERT_EQ(o.offsets.size(), 2u);
    EXPECT_EQ(std::string(o.offsets[1].countryCode, 3), "DEU");
    EXPECT_TRUE(o.offsets[1].negative);
    // The BCD digits 0130 mean 1 h 30 min, so 90 minutes. The value stays positive, and the
    // direction is carried by negative alone.
    EXPECT_EQ(o.offsets[1].offsetMinutes, 90);
    EXPECT_EQ(o.offsets[1].nextOffsetMinutes, 150);
    // Taking 12:45 off the UTC_time gives midnight of that day; 0xC07A is one day later, and
    // 02:00:00 adds two hours.
    EXPECT_EQ(o.offsets[1].timeOfChangeSeconds, 750516300u - 12 * 3600 - 45 * 60 + 86400 + 2 * 3600);
    // Nine bytes end in the middle of descriptors_loop_length, which takes up bytes 8 and 9.
    EXPECT_FALSE(psi::decodeTot(tot.data(), 9, o));
}

}  // namespace
