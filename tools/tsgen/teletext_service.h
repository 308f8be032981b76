#pragma once
// A service's teletext: magazine 1 with the index page 100 (with page numbers and FLOF links),
// colours (101), double height (102) and mosaics (103) in a continuous carousel, and the subtitle
// page in magazine 8 sent whenever a cue starts or ends.

#include "network_description.h"
#include "si/bytes.h"
#include "si/dvb_time.h"
#include "si/teletext.h"
#include "subtitle_cues.h"

#include <deque>
#include <vector>

namespace zeb::tsgen {

class TeletextService {
public:
    TeletextService(const ServiceSpec &service, const TeletextSpec &spec, int durationSeconds);

    // Units per PES packet: seven fill two transport packets.
    static constexpr size_t kUnitsPerFrame = teletext::unitsPerPes(2);

    // The data units of the next frame, presented at media time `mediaSeconds`; `localTime` is
    // what the page headers' clock shows.
    std::vector<Bytes> nextFrame(double mediaSeconds, UtcSeconds localTime);

private:
    struct Page {
        uint16_t number;
        std::vector<std::pair<int, teletext::Row>> rows;
        bool withLinks = false;
    };

    std::vector<teletext::Packet> pagePackets(const Page &page, UtcSeconds localTime) const;
    std::vector<teletext::Packet> subtitlePackets(const SubtitleCue *cue, UtcSeconds localTime) const;
    std::array<uint8_t, 32> headerText(uint16_t page, UtcSeconds localTime) const;
    teletext::Row row(std::initializer_list<uint8_t> codes, const std::string &text) const;

    std::string language_;
    std::string shortName_;
    teletext::NationalOption national_;
    uint16_t subtitlePage_;  // 0x888 style, 0 for none
    std::vector<SubtitleCue> cues_;
    std::vector<Page> pages_;
    size_t nextPage_ = 0;
    std::deque<teletext::Packet> magazine1_;
    std::deque<teletext::Packet> subtitles_;
    int shownCue_ = 0;  // number of the cue on screen, 0 for none
};

// The national option subset that suits a language code.
teletext::NationalOption nationalOptionFor(const std::string &language);

// 888 -> 0x888.
uint16_t teletextPageNumber(int decimalPage);

}  // namespace zeb::tsgen
