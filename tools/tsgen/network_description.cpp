/*
 * Turns the text of a network description into a checked NetworkSpec. The INI sections are read
 * one by one, and each kind has its own parser, which asks a Keys object for its entries; stream
 * entries are split further into a StreamLine. Both helpers record what has been asked for, so
 * their done() can reject leftovers and must come after the last request. Rules that span
 * sections, such as unique ids and PIDs, wait for check(), which runs once everything is read.
 * Faults are thrown as std::invalid_argument, and the first one ends the parse.
 */
#include "network_description.h"

#include "ini_file.h"

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

// Being noreturn lets functions such as parseYesNo and pick end in a call to this without a return
// value.
[[noreturn]] void fail(int line, const std::string &what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

// Reads a whole string as a number from 0 to max. Callers cast the result to narrower types
// without another check, so max has to fit the target type.
uint64_t parseNumber(const std::string &text, int line, uint64_t max) {
    uint64_t value = 0;
    size_t used = 0;
    try {
        // Base 0 takes the prefix into account: "0x20" is 32, and "010" is octal 8.
        value = std::stoull(text, &used, 0);
    } catch (const std::exception &) {
        // Text without digits and values beyond 64 bits end here; 0 then differs from the text
        // size and fails the test below.
        used = 0;
    }
    // The minus sign needs its own test because stoull accepts it and wraps the value around.
    // Comparing used with the size refuses trailing characters, as in "25fps".
    if (text.empty() || text[0] == '-' || used != text.size() || value > max) fail(line, "'" + text + "' is not a number up to " + std::to_string(max));
    return value;
}

// "9000000", "9000k" or "9M" as bit/s.
uint64_t parseRate(std::string text, int line) {
    uint64_t scale = 1;
    if (!text.empty() && (text.back() == 'k' || text.back() == 'M')) {
        scale = text.back() == 'k' ? 1000 : 1000000;
        text.pop_back();
    }
    // The limit is 1000000000 bit/s after scaling, so it is divided by the scale first: "9M" is
    // read as 9 with a limit of 1000 and gives 9000000. The result fits in 32 bits. A lone "k"
    // leaves an empty text, which parseNumber refuses.
    return parseNumber(text, line, 1000000000 / scale) * scale;
}

bool parseYesNo(const std::string &text, int line) {
    if (text == "yes" || text == "1" || text == "true") return true;
    if (text == "no" || text == "0" || text == "false") return false;
    fail(line, "expected yes or no, not '" + text + "'");
}

std::string parseLanguage(const std::string &text, int line) {
    if (text.size() != 3 || text.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
        fail(line, "'" + text + "' is not a three-letter ISO 639-2 code");
    return text;
}

uint16_t parsePid(const std::string &text, int line) {
    // The first limit is the 13-bit range of a PID, so the cast loses nothing; the narrower range
    // is tested next. PIDs below 0x20 are reserved for tables such as the PAT at 0 and the NIT at
    // 0x10.
    const uint16_t pid = static_cast<uint16_t>(parseNumber(text, line, 0x1FFF));
    // 0x1000 and above are where ffmpeg puts its own PMTs, which the generator replaces.
    if (pid < 0x20 || pid >= 0x1000) fail(line, "PID " + text + " outside 0x0020..0x0FFF");
    return pid;
}

TextCoding parseCoding(const std::string &text, int line) {
    try {
        return parseTextCoding(text);
    } catch (const std::invalid_argument &e) {
        // The exception is thrown again through fail so that the message gains the line number.
        fail(line, e.what());
    }
}

// "codec key=value key=value ..." or only the key=value pairs.
struct StreamLine {
    std::string word;
    std::map<std::string, std::string> values;
    int line;

    // Removes the key as it reads it, so that what is left in values at the end was never asked
    // for.
    std::string take(const std::string &key, const std::string &fallback) {
        auto found = values.find(key);
        if (found == values.end()) return fallback;
        std::string v = found->second;
        values.erase(found);
        return v;
    }
    std::string need(const std::string &key) {
        // This tests presence only. An empty value, as in "pid=", passes here and is refused when
        // it is parsed as a number.
        if (!values.count(key)) fail(line, "stream needs " + key + "=");
        return take(key, "");
    }
    // Call this after the last take() or need(), otherwise valid keys are reported as unknown.
    // With several leftovers, the alphabetically first is named.
    void done() const {
        if (!values.empty()) fail(line, "unknown stream key '" + values.begin()->first + "'");
    }
};

// Splits the value at white space, so a single value cannot contain spaces. With withWord the
// first token is the codec and goes to word; the other tokens become map entries.
StreamLine splitStream(const IniEntry &e, bool withWord) {
    StreamLine s{{}, {}, e.line};
    std::istringstream words(e.value);
    std::string token;
    bool first = true;
    while (words >> token) {
        const size_t eq = token.find('=');
        if (first && withWord) {
            if (eq != std::string::npos) fail(e.line, "stream must start with its codec");
            s.word = token;
        } else {
            if (eq == std::string::npos || eq == 0) fail(e.line, "expected key=value, not '" + token + "'");
            // The split is at the first equals sign, and the value may be empty. emplace does not
            // overwrite, so a repeated key is found instead of the last one winning.
            if (!s.values.emplace(token.substr(0, eq), token.substr(eq + 1)).second) fail(e.line, "repeated " + token.substr(0, eq));
        }
        first = false;
    }
    if (withWord && s.word.empty()) fail(e.line, "empty stream");
    return s;
}

// Looks a word up in a table of choices. On failure the message lists the valid words in map
// order, so a new choice shows up there by itself.
template <typename T>
T pick(const std::map<std::string, T> &choices, const std::string &word, int line, const std::string &what) {
    auto found = choices.find(word);
    if (found != choices.end()) return found->second;
    std::string names;
    for (const auto &choice : choices) names += (names.empty() ? "" : ", ") + choice.first;
    fail(line, "unknown " + what + " '" + word + "' (" + names + ")");
}

// Each field is assigned here, so the fallbacks given to take() decide what a missing key means,
// not the initial values in VideoSpec. Only the codec and the PID are mandatory.
VideoSpec parseVideo(const IniEntry &e) {
    StreamLine s = splitStream(e, true);
    VideoSpec v;
    static const std::map<std::string, VideoCodec> codecs{
        {"mpeg2", VideoCodec::Mpeg2}, {"h264", VideoCodec::H264}, {"hevc", VideoCodec::Hevc}, {"hevc10", VideoCodec::Hevc10}};
    v.codec = pick(codecs, s.word, e.line, "video codec");
    const std::string size = s.take("size", "720x576");
    const size_t x = size.find('x');
    if (x == std::string::npos) fail(e.line, "size must be WIDTHxHEIGHT");
    // The text is cut at the first x: "1920x1080" gives 1920 and 1080. An empty side fails in
    // parseNumber.
    v.width = static_cast<int>(parseNumber(size.substr(0, x), e.line, 3840));
    v.height = static_cast<int>(parseNumber(size.substr(x + 1), e.line, 2160));
    if (v.width < 64 || v.height < 64 || v.width % 2 || v.height % 2) fail(e.line, "picture size must be even and at least 64x64");
    v.fps = static_cast<int>(parseNumber(s.take("fps", "25"), e.line, 60));
    if (v.fps != 25 && v.fps != 50) fail(e.line, "fps must be 25 or 50");
    // The rate is parsed in bit/s and stored in kbit/s, rounded down: 2500900 becomes 2500.
    v.bitrateKbps = static_cast<int>(parseRate(s.take("bitrate", "2500k"), e.line) / 1000);
    const std::string aspect = s.take("aspect", "16:9");
    if (aspect != "16:9" && aspect != "4:3") fail(e.line, "aspect must be 16:9 or 4:3");
    v.wide = aspect == "16:9";
    v.pid = parsePid(s.need("pid"), e.line);
    s.done();
    return v;
}

AudioSpec parseAudio(const IniEntry &e) {
    StreamLine s = splitStream(e, true);
    AudioSpec a;
    static const std::map<std::string, AudioCodec> codecs{
        {"mp2", AudioCodec::Mp2}, {"aac", AudioCodec::AacLatm}, {"ac3", AudioCodec::Ac3}, {"eac3", AudioCodec::Eac3}};
    a.codec = pick(codecs, s.word, e.line, "audio codec");
    a.language = parseLanguage(s.take("lang", "deu"), e.line);
    a.bitrateKbps = static_cast<int>(parseRate(s.take("bitrate", "192k"), e.line) / 1000);
    // The limit of 6 only bounds the number; 3, 4 and 5 are refused by the next test.
    a.channels = static_cast<int>(parseNumber(s.take("channels", "2"), e.line, 6));
    if (a.channels != 1 && a.channels != 2 && a.channels != 6) fail(e.line, "channels must be 1, 2 or 6");
    if (a.channels == 6 && a.codec == AudioCodec::Mp2) fail(e.line, "mp2 carries at most two channels");
    a.audioType = static_cast<uint8_t>(parseNumber(s.take("audio_type", "0"), e.line, 3));
    a.pid = parsePid(s.need("pid"), e.line);
    s.done();
    return a;
}

// There is no codec word, so the line starts directly with key=value pairs.
DvbSubtitleSpec parseSubtitles(const IniEntry &e) {
    StreamLine s = splitStream(e, false);
    DvbSubtitleSpec d;
    d.language = parseLanguage(s.take("lang", "deu"), e.line);
    d.hardOfHearing = parseYesNo(s.take("hard_of_hearing", "no"), e.line);
    d.pid = parsePid(s.need("pid"), e.line);
    s.done();
    return d;
}

TeletextSpec parseTeletext(const IniEntry &e) {
    StreamLine s = splitStream(e, false);
    TeletextSpec t;
    t.language = parseLanguage(s.take("lang", "deu"), e.line);
    const std::string page = s.take("subtitle_page", "0");
    t.subtitlePage = static_cast<int>(parseNumber(page, e.line, 899));
    // 0 stands for no subtitle page and passes. 1 to 99 are not page numbers, and 100 to 199 fall
    // in magazine 1, which the teletext descriptor uses for the initial page 100. So 150 fails and
    // 888 passes.
    if (t.subtitlePage != 0 && (t.subtitlePage < 100 || t.subtitlePage / 100 == 1))
        fail(e.line, "subtitle_page must be 200..899 (magazine 1 holds the other pages)");
    t.pid = parsePid(s.need("pid"), e.line);
    s.done();
    return t;
}

// Every key of a section is used once (or repeatedly where allowed); leftovers are faults.
class Keys {
public:
    // Only a reference is kept, and the entries handed out point into the section, so it must
    // outlive this object and those pointers.
    explicit Keys(const IniSection &section) : section_(section) {}

    // Returns null when the key is absent. The loop goes on after a match in order to find a
    // second one, whose line is then reported.
    const IniEntry *one(const std::string &key) {
        const IniEntry *found = nullptr;
        for (const IniEntry &e : section_.entries)
            if (e.key == key) {
                if (found) fail(e.line, "'" + key + "' given twice");
                found = &e;
            }
        // The key is marked even if absent, which does no harm because done() looks only at
        // entries that exist.
        used_.insert(key);
        return found;
    }
    const IniEntry &need(const std::string &key) {
        const IniEntry *e = one(key);
        if (!e) fail(section_.line, "[" + section_.kind + "] needs '" + key + "'");
        return *e;
    }
    // For keys that may repeat; the entries keep their order in the file, and an absent key gives
    // an empty list.
    std::vector<const IniEntry *> all(const std::string &key) {
        std::vector<const IniEntry *> out;
        for (const IniEntry &e : section_.entries)
            if (e.key == key) out.push_back(&e);
        used_.insert(key);
        return out;
    }
    void done() const {
        // A new key must be requested before this runs, even if its value matters only in some
        // cases, or descriptions that use it are refused.
        for (const IniEntry &e : section_.entries)
            if (!used_.count(e.key)) fail(e.line, "unknown key '" + e.key + "' in [" + section_.kind + "]");
    }

private:
    const IniSection &section_;
    std::set<std::string> used_;
};

void parseNetwork(const IniSection &section, NetworkSpec &net) {
    Keys keys(section);
    const IniEntry &id = keys.need("network_id");
    net.networkId = static_cast<uint16_t>(parseNumber(id.value, id.line, 0xFFFF));
    const IniEntry &onid = keys.need("original_network_id");
    net.originalNetworkId = static_cast<uint16_t>(parseNumber(onid.value, onid.line, 0xFFFF));
    net.name = keys.need("name").value;
    if (const IniEntry *e = keys.one("name_charset")) net.nameCoding = parseCoding(e->value, e->line);
    if (const IniEntry *e = keys.one("country")) {
        if (e->value.size() != 3) fail(e->line, "country must be three letters");
        net.country = e->value;
    }
    if (const IniEntry *e = keys.one("duration")) net.durationSeconds = static_cast<int>(parseNumber(e->value, e->line, 3600));
    // Tested outside the branch above, so it covers the default as well as a given value.
    if (net.durationSeconds < 2) fail(section.line, "duration must be at least 2 seconds");
    keys.done();
}

MuxSpec parseMux(const IniSection &section) {
    Keys keys(section);
    MuxSpec m;
    // The name comes from the section header, not from a key; services refer to it through their
    // mux key.
    m.name = section.name;
    if (m.name.empty()) fail(section.line, "[mux] needs a name");
    m.file = keys.need("file").value;
    if (m.file.empty() || m.file.find('/') != std::string::npos) fail(section.line, "file must be a plain file name");
    const IniEntry &system = keys.need("system");
    if (system.value == "dvb-t") m.system = DeliverySystem::DvbT;
    else if (system.value == "dvb-t2") m.system = DeliverySystem::DvbT2;
    else fail(system.line, "system must be dvb-t or dvb-t2");
    const IniEntry &freq = keys.need("frequency");
    // 1000000 kHz is 1 GHz; a higher limit could overflow the 32-bit conversion to Hz when the NIT
    // is built.
    m.frequencyKhz = static_cast<uint32_t>(parseNumber(freq.value, freq.line, 1000000));
    if (const IniEntry *e = keys.one("bandwidth")) m.bandwidthMhz = static_cast<int>(parseNumber(e->value, e->line, 10));
    if (const IniEntry *e = keys.one("plp")) {
        // The system must be read before this. Refusing plp for DVB-T keeps plpId at 0 there, so
        // two DVB-T multiplexes on one frequency collide in check().
        if (m.system != DeliverySystem::DvbT2) fail(e->line, "plp is for dvb-t2 only");
        m.plpId = static_cast<uint8_t>(parseNumber(e->value, e->line, 255));
    }
    if (const IniEntry *e = keys.one("t2_system_id")) m.t2SystemId = static_cast<uint16_t>(parseNumber(e->value, e->line, 0xFFFF));
    if (const IniEntry *e = keys.one("cell_id")) m.cellId = static_cast<uint16_t>(parseNumber(e->value, e->line, 0xFFFF));
    const IniEntry &tsid = keys.need("transport_stream_id");
    m.transportStreamId = static_cast<uint16_t>(parseNumber(tsid.value, tsid.line, 0xFFFF));
    const IniEntry &rate = keys.need("muxrate");
    m.muxrate = static_cast<uint32_t>(parseRate(rate.value, rate.line));
    if (m.muxrate < 500000) fail(rate.line, "muxrate below 500k");
    if (const IniEntry *e = keys.one("sdt_and_nit")) m.sdtAndNit = parseYesNo(e->value, e->line);
    keys.done();
    return m;
}

ServiceSpec parseService(const IniSection &section) {
    Keys keys(section);
    ServiceSpec s;
    s.serviceId = static_cast<uint16_t>(parseNumber(section.name, section.line, 0xFFFF));
    // In the PAT, program number 0 points to the NIT, so no service can use it.
    if (s.serviceId == 0) fail(section.line, "service id 0 is the network PID's");
    s.mux = keys.need("mux").value;
    s.name = keys.need("name").value;
    if (const IniEntry *e = keys.one("provider")) s.provider = e->value;
    if (const IniEntry *e = keys.one("type")) s.serviceType = static_cast<uint8_t>(parseNumber(e->value, e->line, 0xFF));
    if (const IniEntry *e = keys.one("name_charset")) s.nameCoding = parseCoding(e->value, e->line);
    // 1023 is the largest value of a 10-bit channel number. Without the key lcn stays unset, which
    // is different from 0.
    if (const IniEntry *e = keys.one("lcn")) s.lcn = static_cast<uint16_t>(parseNumber(e->value, e->line, 1023));
    if (const IniEntry *e = keys.one("visible")) s.visible = parseYesNo(e->value, e->line);
    const IniEntry &pmt = keys.need("pmt_pid");
    s.pmtPid = parsePid(pmt.value, pmt.line);
    if (const IniEntry *e = keys.one("video")) s.video = parseVideo(*e);
    for (const IniEntry *e : keys.all("audio")) s.audio.push_back(parseAudio(*e));
    for (const IniEntry *e : keys.all("subtitles")) s.subtitles.push_back(parseSubtitles(*e));
    if (const IniEntry *e = keys.one("teletext")) s.teletext = parseTeletext(*e);
    if (const IniEntry *e = keys.one("shares")) {
        // Only the number is stored here. The other service may come later in the file, so check()
        // looks it up.
        s.sharesStreamsOf = static_cast<uint16_t>(parseNumber(e->value, e->line, 0xFFFF));
        if (s.video || !s.audio.empty() || !s.subtitles.empty() || s.teletext) fail(e->line, "a service that shares streams has none of its own");
    }
    if (const IniEntry *e = keys.one("epg")) {
        static const std::set<std::string> genres{"news", "sport", "movies", "kids", "music", "mixed"};
        if (!genres.count(e->value)) fail(e->line, "epg must be news, sport, movies, kids, music or mixed");
        s.epgGenre = e->value;
    }
    if (const IniEntry *e = keys.one("epg_languages")) {
        // The default list is dropped first, so the key replaces it instead of adding to it.
        s.epgLanguages.clear();
        std::istringstream words(e->value);
        std::string w;
        while (words >> w) {
            if (w != "deu" && w != "eng") fail(e->line, "the guide is written in deu and eng only");
            s.epgLanguages.push_back(w);
        }
        if (s.epgLanguages.empty()) fail(e->line, "epg_languages is empty");
    }
    if (const IniEntry *e = keys.one("epg_charset")) s.epgCoding = parseCoding(e->value, e->line);
    // Comes after the shares key is read, because a sharing service has no streams of its own.
    // Teletext alone is not enough for a service.
    if (!s.sharesStreamsOf && !s.video && s.audio.empty()) fail(section.line, "service has neither video nor audio");
    keys.done();
    return s;
}

// Tests the rules that span sections. The specs keep no line numbers, so the messages name the
// multiplex or service instead.
void check(const NetworkSpec &net) {
    std::set<std::string> names, files;
    std::set<uint16_t> tsids;
    std::set<std::pair<uint32_t, uint8_t>> channels;
    for (const MuxSpec &m : net.muxes) {
        if (!names.insert(m.name).second) throw std::invalid_argument("mux '" + m.name + "' given twice");
        if (!files.insert(m.file).second) throw std::invalid_argument("file '" + m.file + "' given twice");
        if (!tsids.insert(m.transportStreamId).second) throw std::invalid_argument("transport_stream_id of mux '" + m.name + "' given twice");
        // Multiplexes may share a frequency if their PLPs differ: 482000 kHz with PLP 0 and with
        // PLP 1 are two entries, but the same pair twice is refused.
        if (!channels.insert({m.frequencyKhz, m.plpId}).second) throw std::invalid_argument("frequency and PLP of mux '" + m.name + "' given twice");
    }
    std::set<uint16_t> serviceIds;
    for (const ServiceSpec &s : net.services) {
        if (!serviceIds.insert(s.serviceId).second) throw std::invalid_argument("service " + std::to_string(s.serviceId) + " given twice");
        if (!net.findMux(s.mux)) throw std::invalid_argument("service " + std::to_string(s.serviceId) + ": no mux '" + s.mux + "'");
        // The other service must exist, be on the same multiplex and have streams of its own. This
        // rules out chains and a service that shares itself, and lets MuxSi resolve the reference
        // in one step.
        if (s.sharesStreamsOf) {
            const ServiceSpec *other = net.findService(*s.sharesStreamsOf);
            if (!other || other->mux != s.mux || other->sharesStreamsOf)
                throw std::invalid_argument("service " + std::to_string(s.serviceId) + " shares the streams of a service it cannot");
        }
    }
    for (const MuxSpec &m : net.muxes) {
        // The set is new for each multiplex, so a PID may be used again on another one.
        std::set<uint16_t> pids;
        auto claim = [&](uint16_t pid, const ServiceSpec &s) {
            if (!pids.insert(pid).second)
                throw std::invalid_argument("mux '" + m.name + "': PID " + std::to_string(pid) + " of service " + std::to_string(s.serviceId) + " is used twice");
        };
        for (const ServiceSpec *s : net.servicesOf(m)) {
            // A sharing service claims just its PMT PID; the streams it borrows are claimed once,
            // by their owner.
            claim(s->pmtPid, *s);
            if (s->video) claim(s->video->pid, *s);
            for (const AudioSpec &a : s->audio) claim(a.pid, *s);
            for (const DvbSubtitleSpec &d : s->subtitles) claim(d.pid, *s);
            if (s->teletext) claim(s->teletext->pid, *s);
            // The subtitling type in the PMT depends on the picture width, so it cannot be chosen
            // without video.
            if (!s->subtitles.empty() && !s->video) throw std::invalid_argument("service " + std::to_string(s->serviceId) + ": subtitles need video");
        }
        if (net.servicesOf(m).empty()) throw std::invalid_argument("mux '" + m.name + "' has no services");
    }
}

}  // namespace

// Returns null if there is no match. The pointer leads into muxes, so it is invalid once that
// vector grows or the NetworkSpec is destroyed.
const MuxSpec *NetworkSpec::findMux(std::string_view muxName) const {
    for (const MuxSpec &m : muxes)
        if (m.name == muxName) return &m;
    return nullptr;
}

const ServiceSpec *NetworkSpec::findService(uint16_t serviceId) const {
    for (const ServiceSpec &s : services)
        if (s.serviceId == serviceId) return &s;
    return nullptr;
}

// Matches by multiplex name and keeps the order of the description. The pointers lead into
// services and are subject to the same limit as those of findMux.
std::vector<const ServiceSpec *> NetworkSpec::servicesOf(const MuxSpec &mux) const {
    std::vector<const ServiceSpec *> out;
    for (const ServiceSpec &s : services)
        if (s.mux == mux.name) out.push_back(&s);
    return out;
}

NetworkSpec parseNetworkDescription(std::string_view text) {
    NetworkSpec net;
    bool haveNetwork = false;
    // Sections may come in any order, since references between them are resolved after the loop.
    for (const IniSection &section : parseIni(text)) {
        if (section.kind == "network") {
            if (haveNetwork) fail(section.line, "second [network]");
            parseNetwork(section, net);
            haveNetwork = true;
        } else if (section.kind == "mux") {
            net.muxes.push_back(parseMux(section));
        } else if (section.kind == "service") {
            net.services.push_back(parseService(section));
        } else {
            fail(section.line, "unknown section [" + section.kind + "]");
        }
    }
    if (!haveNetwork) throw std::invalid_argument("no [network] section");
    check(net);
    return net;
}

// These are the words parseVideo accepts, so a change in one place needs the same change in the
// other.
const char *videoCodecName(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::Mpeg2: return "mpeg2";
        case VideoCodec::H264: return "h264";
        case VideoCodec::Hevc: return "hevc";
        case VideoCodec::Hevc10: return "hevc10";
    }
    return "?";
}

// Gives back the codec words of parseAudio; note that AacLatm is written "aac". The question mark
// is for values outside the enum.
const char *audioCodecName(AudioCodec codec) {
    switch (codec) {
        case AudioCodec::Mp2: return "mp2";
        case AudioCodec::AacLatm: return "aac";
        case AudioCodec::Ac3: return "ac3";
        case AudioCodec::Eac3: return "eac3";
    }
    return "?";
}

}  // namespace zeb::tsgen
