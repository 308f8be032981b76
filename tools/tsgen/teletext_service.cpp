/*
 * Builds a fixed set of pages once, then deals them out as teletext data units frame by frame.
 * nextFrame() draws on two queues: subtitle packets go first, and carousel packets fill the
 * remaining units. The carousel position, both queues and the number of the shown cue persist
 * between calls, so frames must be requested in order of media time. A cue is queued only when it
 * differs from the one of the previous call.
 */
#include "teletext_service.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zeb::tsgen {

namespace tt = teletext;
namespace code = teletext::code;

teletext::NationalOption nationalOptionFor(const std::string &language) {
    if (language == "deu" || language == "ger") return tt::kGerman;
    if (language == "swe" || language == "fin" || language == "hun") return tt::kSwedish;
    if (language == "ita") return tt::kItalian;
    if (language == "fra" || language == "fre") return tt::kFrench;
    if (language == "por" || language == "spa") return tt::kPortuguese;
    if (language == "ces" || language == "cze" || language == "slk" || language == "slo") return tt::kCzech;
    return tt::kEnglish;
}

uint16_t teletextPageNumber(int decimalPage) {
    // Each decimal digit moves into its own nibble: 150 gives 1 << 8 | 5 << 4 | 0 = 0x150.
    return static_cast<uint16_t>((decimalPage / 100) << 8 | (decimalPage / 10 % 10) << 4 | decimalPage % 10);
}

teletext::Row TeletextService::row(std::initializer_list<uint8_t> codes, const std::string &text) const {
    std::vector<uint8_t> all(codes);
    for (uint8_t c : tt::encodeText(text, national_)) all.push_back(c);
    return tt::makeRow(all);
}

TeletextService::TeletextService(const ServiceSpec &service, const TeletextSpec &spec, int durationSeconds)
    : language_(spec.language),
      national_(nationalOptionFor(spec.language)),
      subtitlePage_(spec.subtitlePage ? teletextPageNumber(spec.subtitlePage) : 0),
      cues_(spec.subtitlePage ? subtitleCues(durationSeconds) : std::vector<SubtitleCue>{}) {
    const bool german = language_ == "deu";
    // The header's name field is nine characters; umlauts must exist in the national set.
    shortName_ = service.name;
    // A trial run whose result is dropped: headerText() encodes the same name for each header, so
    // a name outside the character set has to be replaced here.
    try {
        tt::encodeText(shortName_, national_);
    } catch (const std::invalid_argument &) {
        shortName_ = "Videotext";
    }

    Page index{0x100, {}, true};
    // New background turns the current blue into the background before yellow is set for the text.
    // Double height also covers the row below, so row 2 stays free.
    index.rows.push_back({1, row({code::kAlphaBlue, code::kNewBackground, code::kAlphaYellow, code::kDoubleHeight},
                                 german ? " Videotext" : " Teletext")});
    index.rows.push_back({4, row({code::kAlphaWhite}, german ? "Übersicht" : "Index")});
    const char *const titles[4][2] = {{"101  Farbtafel", "101  Colours"},
                                      {"102  Doppelte Höhe", "102  Double height"},
                                      {"103  Mosaikgrafik", "103  Mosaics"},
                                      {"888  Untertitel", "888  Subtitles"}};
    for (int i = 0; i < 4; ++i) index.rows.push_back({6 + 2 * i, row({code::kAlphaCyan}, titles[i][german ? 0 : 1])});
    {
        // Row 24 holds the four coloured prompts of the FLOF keys.
        std::vector<uint8_t> prompts;
        const char *const words[4][2] = {{"Farben", "Colours"}, {"Höhe", "Height"}, {"Mosaik", "Mosaic"}, {"Untertitel", "Subtitles"}};
        const uint8_t colours[4] = {code::kAlphaRed, code::kAlphaGreen, code::kAlphaYellow, code::kAlphaCyan};
        // Padding to multiples of ten starts the prompts at cells 0, 10, 20 and 30. "Farben" takes
        // one colour code and six letters, then three spaces. The order must match the first four
        // links in pagePackets().
        for (int i = 0; i < 4; ++i) {
            prompts.push_back(colours[i]);
            for (uint8_t c : tt::encodeText(words[i][german ? 0 : 1], national_)) prompts.push_back(c);
            while (prompts.size() < static_cast<size_t>(10 * (i + 1))) prompts.push_back(' ');
        }
        index.rows.push_back({24, tt::makeRow(prompts)});
    }
    pages_.push_back(index);

    Page colours{0x101, {}, false};
    colours.rows.push_back({1, row({code::kAlphaWhite, code::kDoubleHeight}, german ? "Farbtafel" : "Colours")});
    const char *const names[7][2] = {{"Rot", "Red"},          {"Grün", "Green"}, {"Gelb", "Yellow"}, {"Blau", "Blue"},
                                     {"Magenta", "Magenta"}, {"Cyan", "Cyan"},   {"Weiß", "White"}};
    for (int i = 0; i < 7; ++i) {
        // Relies on the seven colour codes being consecutive, from red to white, in the order of
        // the names.
        const uint8_t colour = static_cast<uint8_t>(code::kAlphaRed + i);
        colours.rows.push_back({3 + i, row({colour}, names[i][german ? 0 : 1])});
        // The colour is set first so that new background can adopt it; the text then needs a
        // second colour, black on white and white on the rest.
        colours.rows.push_back({12 + i, row({colour, code::kNewBackground, static_cast<uint8_t>(i == 6 ? code::kAlphaBlack : code::kAlphaWhite)},
                                            std::string(names[i][german ? 0 : 1]) + (german ? " als Hintergrund" : " background"))});
    }
    pages_.push_back(colours);

    Page height{0x102, {}, false};
    height.rows.push_back({2, row({code::kAlphaYellow, code::kDoubleHeight}, german ? "Doppelte Höhe" : "Double height")});
    height.rows.push_back({5, row({code::kAlphaWhite}, german ? "Normale Höhe" : "Normal height")});
    height.rows.push_back({7, row({code::kAlphaGreen, code::kDoubleHeight}, german ? "Größer geht's nicht" : "As big as it gets")});
    height.rows.push_back({10, row({code::kAlphaCyan, code::kFlash}, german ? "Blinkender Text" : "Flashing text")});
    pages_.push_back(height);

    Page mosaics{0x103, {}, false};
    mosaics.rows.push_back({1, row({code::kAlphaWhite}, german ? "Mosaikgrafik" : "Mosaics")});
    for (int i = 0; i < 7; ++i) {
        // One colour code, three groups of 12 cells and two mode switches make 39 codes, which fit
        // a row of 40.
        std::vector<uint8_t> codes{static_cast<uint8_t>(code::kMosaicRed + i)};
        for (int k = 0; k < 12; ++k) codes.push_back(0x7F);  // full blocks
        codes.push_back(code::kSeparatedMosaic);
        for (int k = 0; k < 12; ++k) codes.push_back(static_cast<uint8_t>(k % 2 ? 0x35 : 0x6A));  // columns
        codes.push_back(code::kContiguousMosaic);
        // Each row starts one shape further than the row above; k + i reaches at most 17, so the
        // codes run from 0x21 to 0x32.
        for (int k = 0; k < 12; ++k) codes.push_back(static_cast<uint8_t>(0x21 + ((k + i) % 31)));
        mosaics.rows.push_back({3 + 2 * i, tt::makeRow(codes)});
    }
    pages_.push_back(mosaics);
}

std::array<uint8_t, 32> TeletextService::headerText(uint16_t page, UtcSeconds localTime) const {
    static const char *const days[2][7] = {{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}, {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}};
    const std::time_t t = static_cast<std::time_t>(localTime);
    std::tm tm{};
    // The time is already local, so it is split up as UTC to avoid a second zone shift.
    gmtime_r(&t, &tm);
    // The format yields exactly 23 characters, which with the nine of the name fill the 32 of the
    // header. Any change to it must keep that length, as the copy below takes 23 without looking.
    // %03X prints 0x101 as "101" because the page number holds one digit per nibble.
    char tail[32];
    std::snprintf(tail, sizeof tail, " %03X %s %02d.%02d. %02d:%02d:%02d", page, days[language_ == "deu" ? 0 : 1][tm.tm_wday],
                  tm.tm_mday, tm.tm_mon + 1, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::vector<uint8_t> name = tt::encodeText(shortName_, national_);
    // Cuts a longer name as well as padding a shorter one.
    name.resize(9, ' ');
    std::array<uint8_t, 32> text;
    for (size_t i = 0; i < 9; ++i) text[i] = name[i];
    for (size_t i = 0; i < 23; ++i) text[9 + i] = static_cast<uint8_t>(tail[i]);
    return text;
}

// The header must come first, since a receiver assigns the following packets of a magazine to the
// page its last header opened.
std::vector<teletext::Packet> TeletextService::pagePackets(const Page &page, UtcSeconds localTime) const {
    tt::PageControl control;
    control.national = national_;
    std::vector<tt::Packet> out{tt::headerPacket(page.number, 0, control, headerText(page.number, localTime))};
    // The cast keeps both branches 16 bits wide; a plain literal would turn the expression into an
    // int.
    if (page.withLinks) out.push_back(tt::linkPacket(page.number, {0x101, 0x102, 0x103, subtitlePage_ ? subtitlePage_ : uint16_t(0x8FF), 0x100, 0x8FF}, true));
    for (const auto &[number, text] : page.rows) out.push_back(tt::rowPacket(page.number, number, text));
    return out;
}

std::vector<teletext::Packet> TeletextService::subtitlePackets(const SubtitleCue *cue, UtcSeconds localTime) const {
    tt::PageControl control;
    control.national = national_;
    // With no cue, the header goes out without rows, and this flag is what clears the old subtitle
    // from the screen.
    control.erasePage = true;
    control.subtitle = true;
    control.suppressHeader = true;
    std::vector<tt::Packet> out{tt::headerPacket(subtitlePage_, 0, control, headerText(subtitlePage_, localTime))};
    if (cue) {
        const CueText text = cueText(cue->number, language_);
        int rowNumber = 20;
        for (const std::string &line : {text.first, text.second}) {
            std::vector<uint8_t> codes = tt::encodeText(line, national_);
            // Centres the line together with its six control codes, four before and two after: 16
            // characters give (40 - 16 - 6) / 2 = 9 spaces. The subtraction is unsigned, so a line
            // may have at most 34 codes.
            std::vector<uint8_t> r((40 - codes.size() - 6) / 2, ' ');
            for (uint8_t c : {code::kAlphaWhite, code::kDoubleHeight, code::kStartBox, code::kStartBox}) r.push_back(c);
            r.insert(r.end(), codes.begin(), codes.end());
            r.push_back(code::kEndBox);
            r.push_back(code::kEndBox);
            out.push_back(tt::rowPacket(subtitlePage_, rowNumber, tt::makeRow(r)));
            // Double height occupies two rows, so the lines go to rows 20 and 22.
            rowNumber += 2;
        }
    }
    // A time-filling header ends the page in its magazine.
    tt::PageControl filler;
    filler.national = national_;
    filler.suppressHeader = true;
    // Keeps the magazine digit and sets the rest to FF, so 0x888 gives 0x8FF. Without this header
    // a receiver could wait until the next cue before treating the page as complete.
    out.push_back(tt::headerPacket(static_cast<uint16_t>((subtitlePage_ & 0xF00) | 0xFF), 0, filler, headerText(subtitlePage_, localTime)));
    return out;
}

std::vector<Bytes> TeletextService::nextFrame(double mediaSeconds, UtcSeconds localTime) {
    if (subtitlePage_) {
        const SubtitleCue *cue = cueAt(cues_, mediaSeconds);
        // Cue numbers start at 1, which leaves 0 to mean that nothing is shown.
        const int wanted = cue ? cue->number : 0;
        if (wanted != shownCue_) {
            // A starting cue makes four packets and an ending one two, so either fits into the
            // seven units of this frame and the queue is empty again on return.
            for (const tt::Packet &p : subtitlePackets(cue, localTime)) subtitles_.push_back(p);
            shownCue_ = wanted;
        }
    }
    std::vector<Bytes> units;
    while (units.size() < kUnitsPerFrame) {
        const bool subtitle = !subtitles_.empty();
        // Refilled only when empty, so a page may span frames: the index has nine packets, seven
        // in one frame and two in the next. Its header clock shows the time at which the page was
        // queued.
        if (!subtitle && magazine1_.empty()) {
            for (const tt::Packet &p : pagePackets(pages_[nextPage_], localTime)) magazine1_.push_back(p);
            nextPage_ = (nextPage_ + 1) % pages_.size();
        }
        std::deque<tt::Packet> &from = subtitle ? subtitles_ : magazine1_;
        // The unit id separates subtitles (0x03) from the carousel (0x02). The line number runs
        // from 7 to 13, so no two units of a frame share one.
        units.push_back(tt::dataUnit(subtitle ? 0x03 : 0x02, true, static_cast<uint8_t>(7 + units.size()), from.front()));
        from.pop_front();
    }
    return units;
}

}  // namespace zeb::tsgen
