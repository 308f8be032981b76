/*
 * Fills a Config from the text of stick.ini. loadConfig() starts from the defaults, checks the
 * folder and passes the text to parseConfig(), which goes line by line, remembers the current
 * section and hands a key to that section's setter. A setter writes to the Config only once the
 * text has passed its checks, and reports the result as a bool. Unknown keys and bad values both
 * come back as false, which parseConfig() turns into a numbered message before it goes on with the
 * next line.
 */
#include "stick_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace vstick {

// Uses find() because operator[] would insert an entry and does not work on a const map. The
// caller gets a copy, so changing it leaves the configuration as it was.
FrequencyConfig Config::frequency(uint32_t khz) const {
    const auto it = frequencies.find(khz);
    return it == frequencies.end() ? FrequencyConfig{} : it->second;
}

namespace {

// '\r' is stripped because the file is read in binary mode, where CRLF lines keep it after
// getline(). Text of blanks alone returns early, as substr() would throw on npos.
std::string trim(const std::string &s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Whole-string unsigned number (decimal, or hexadecimal with 0x) within [0, max].
bool parseUnsigned(const std::string &text, uint64_t max, uint64_t &out, int base = 0) {
    // strtoull() accepts a sign and would wrap "-1" to the largest 64-bit value, so signs are
    // refused first. Empty text would otherwise pass as 0.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    // strtoull() sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, base);
    // end stops at the first character that is not part of the number: "12x" leaves it at 'x' and
    // fails instead of passing as 12.
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = v;
    return true;
}

// The cast keeps the whole number only while max fits T, which the caller sees to, such as 0xFFFF
// for a uint16_t. On failure field is not touched.
template <typename T>
bool setUnsigned(const std::string &text, uint64_t max, T &field, int base = 0) {
    uint64_t v = 0;
    if (!parseUnsigned(text, max, v, base)) return false;
    field = static_cast<T>(v);
    return true;
}

// The spellings are exact and lower-case: "Yes" returns false and field keeps its value.
bool setBool(const std::string &text, bool &field) {
    if (text == "1" || text == "yes" || text == "true") field = true;
    else if (text == "0" || text == "no" || text == "false") field = false;
    else return false;
    return true;
}

// With allowMatch false, "match" is refused like an unknown word, for a setting that knows just
// always and never.
bool setRule(const std::string &text, bool allowMatch, AcceptRule &field) {
    if (text == "always") field = AcceptRule::Always;
    else if (text == "never") field = AcceptRule::Never;
    else if (allowMatch && text == "match") field = AcceptRule::Match;
    else return false;
    return true;
}

// A text field of the stick information: '#' ends a field there, so it cannot be part of one.
bool setInfoText(const std::string &text, std::string &field) {
    // The limit of 40 counts bytes, not letters, so UTF-8 text can reach it sooner.
    if (text.empty() || text.size() > 40 || text.find('#') != std::string::npos) return false;
    field = text;
    return true;
}

// "0:0, 1:0" or "0 1": PLP ids with an optional profile.
bool setPlps(const std::string &text, std::vector<Plp> &out) {
    // The list is built aside and replaces out at the end, so one bad word leaves the earlier list
    // whole.
    std::vector<Plp> plps;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) {
        std::istringstream words(item);
        std::string word;
        while (words >> word) {
            Plp plp;
            const auto colon = word.find(':');
            // Without a colon, substr(0, npos) is the whole word: "1" gives id 1 with profile 0,
            // "1:2" gives id 1 with profile 2, and "1:" fails on its empty profile. Base 10 reads
            // "010" as ten, where base 0 would take it as octal 8.
            if (!setUnsigned(word.substr(0, colon), 0xFE, plp.id, 10)) return false;
            if (colon != std::string::npos && !setUnsigned(word.substr(colon + 1), 0xFE, plp.profile, 10)) return false;
            plps.push_back(plp);
        }
    }
    if (plps.empty() || plps.size() > 255) return false;
    out = plps;
    return true;
}

bool setStickKey(const std::string &key, const std::string &value, Config &cfg) {
    if (key == "vendor") return setUnsigned(value, 0xFFFF, cfg.vendorId);
    if (key == "product") return setUnsigned(value, 0xFFFF, cfg.productId);
    if (key == "plugged") return setBool(value, cfg.plugged);
    if (key == "serial") return setInfoText(value, cfg.serial);
    if (key == "version") return setInfoText(value, cfg.version);
    if (key == "ca_id") return setInfoText(value, cfg.caId);
    // Must be exactly 8 characters and is read as hexadecimal without needing a 0x prefix:
    // "0000000A" is 10.
    if (key == "chip_id") return value.size() == 8 && setUnsigned(value, 0xFFFFFFFF, cfg.chipId, 16);
    if (key == "upgraded_version") return setInfoText(value, cfg.upgradedVersion);
    if (key == "type_word") return setUnsigned(value, 0xFFFF, cfg.typeWord);
    if (key == "type_a") return setUnsigned(value, 0xFFFF, cfg.typeA);
    if (key == "type_b") return setUnsigned(value, 0xFFFF, cfg.typeB);
    if (key == "type_c") return setUnsigned(value, 0xFFFF, cfg.typeC);
    if (key == "type_d") return setUnsigned(value, 0xFFFF, cfg.typeD);
    if (key == "reset_absence_ms") return setUnsigned(value, 600000, cfg.resetAbsenceMs);
    if (key == "reply_delay_ms") return setUnsigned(value, 60000, cfg.replyDelayMs);
    if (key == "lock_delay_ms") return setUnsigned(value, 60000, cfg.lockDelayMs);
    if (key == "reply_split") return setUnsigned(value, 1024, cfg.replySplit);
    if (key == "reply_coalesce") return setBool(value, cfg.replyCoalesce);
    if (key == "upgrade_accept") return setRule(value, true, cfg.upgradeAccept);
    if (key == "firmware_accept") return setRule(value, false, cfg.firmwareAccept);
    if (key == "firmware_check") return setBool(value, cfg.firmwareCheck);
    return false;
}

bool setStreamKey(const std::string &key, const std::string &value, Config &cfg) {
    if (key == "pacing") {
        if (value == "pcr") cfg.pacing = Pacing::Pcr;
        else if (value == "fixed") cfg.pacing = Pacing::Fixed;
        else if (value == "none") cfg.pacing = Pacing::None;
        else return false;
        return true;
    }
    // The rate goes through a local because its lower bound is tested after parsing; parsed
    // straight into rateBps, a refused 500 would already have replaced the old rate.
    uint32_t rate = 0;
    if (key == "rate") {
        if (!setUnsigned(value, 1000000000, rate) || rate < 1000) return false;
        cfg.rateBps = rate;
        return true;
    }
    if (key == "chunk_ms") return setUnsigned(value, 1000, cfg.chunkMs);
    return false;
}

// Numbers separated by commas or blanks, each within max; an empty text is an empty list.
template <typename T>
bool setNumberList(const std::string &text, uint64_t max, std::vector<T> &out) {
    std::vector<T> values;
    std::string item;
    std::istringstream in(text);
    while (in >> item) {
        std::string token = item;
        // Blanks split the items and a comma merely trails one: in "1, 2" the first token arrives
        // as "1,".
        if (!token.empty() && token.back() == ',') token.pop_back();
        // A comma standing alone between blanks leaves nothing behind and is skipped.
        if (token.empty()) continue;
        uint64_t v = 0;
        if (!parseUnsigned(token, max, v)) return false;
        values.push_back(static_cast<T>(v));
    }
    out = values;
    return true;
}

// Application ids of 8 characters, separated by commas or blanks.
bool setApplicationIds(const std::string &text, std::vector<std::string> &out) {
    std::vector<std::string> ids;
    std::string item;
    std::istringstream in(text);
    while (in >> item) {
        if (!item.empty() && item.back() == ',') item.pop_back();
        if (item.empty()) continue;
        // The length is tested after the trailing comma is gone, so "ABCD1234," counts as 8.
        if (item.size() != 8) return false;
        ids.push_back(item);
    }
    out = ids;
    return true;
}

// "menu|title|subtitle|bottom|item|...", "list|..." or "enq|yes|4|text", appended to the script.
bool addMmiPage(const std::string &text, std::vector<MmiPage> &pages) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, '|')) fields.push_back(trim(field));
    // getline() gives no last field after a closing '|': "menu|T|S|" yields three fields, and this
    // adds the empty fourth, the bottom line.
    if (!text.empty() && text.back() == '|') fields.emplace_back();
    if (fields.empty()) return false;
    MmiPage page;
    if (fields[0] == "menu" || fields[0] == "list") {
        // Kind, title, subtitle and bottom are the 4 required fields, which leaves room for 0 to
        // 255 items.
        if (fields.size() < 4 || fields.size() > 4 + 255) return false;
        page.kind = fields[0] == "menu" ? MmiPage::Menu : MmiPage::List;
        page.texts.assign(fields.begin() + 1, fields.end());
    } else if (fields[0] == "enq") {
        // The count is tested first because it guards the indexes after it. The values go into the
        // local page, so a blind flag read before a bad length is dropped with it.
        if (fields.size() != 4 || !setBool(fields[1], page.blind) || !setUnsigned(fields[2], 255, page.answerLength, 10)) {
            return false;
        }
        page.kind = MmiPage::Enquiry;
        page.texts.push_back(fields[3]);
    } else {
        return false;
    }
    for (const std::string &t : page.texts) {
        if (t.size() > 255) return false;
    }
    // Reached only when every check has passed, so a bad line adds no page and the pages keep the
    // order of their lines.
    pages.push_back(page);
    return true;
}

// A repeated key replaces the earlier value, lists included; mmi_page is the exception and adds to
// what is there.
bool setCiKey(const std::string &key, const std::string &value, CiConfig &ci) {
    if (key == "module") return setBool(value, ci.module);
    if (key == "resources") return setNumberList(value, 0xFFFFFFFFu, ci.resources);
    if (key == "ca_system_ids") return setNumberList(value, 0xFFFF, ci.caSystemIds);
    if (key == "date_time_interval") {
        // "none" is the only way to get -1, since the number parser refuses signs; 0 stays a value
        // of its own.
        if (value == "none") {
            ci.dateTimeInterval = -1;
            return true;
        }
        return setUnsigned(value, 255, ci.dateTimeInterval, 10);
    }
    if (key == "application_type") return setUnsigned(value, 0xFF, ci.applicationType);
    if (key == "application_manufacturer") return setUnsigned(value, 0xFFFF, ci.applicationManufacturer);
    if (key == "manufacturer_code") return setUnsigned(value, 0xFFFF, ci.manufacturerCode);
    if (key == "menu") {
        if (value.size() > 255) return false;
        ci.menu = value;
        return true;
    }
    if (key == "sas_applications") return setApplicationIds(value, ci.sasApplications);
    if (key == "mmi_page") return addMmiPage(value, ci.mmiPages);
    if (key == "mmi_open_on_ca_pmt") {
        if (value == "none") {
            ci.mmiOpenOnCaPmt = -1;
            return true;
        }
        return setUnsigned(value, 0xFFFF, ci.mmiOpenOnCaPmt);
    }
    return false;
}

bool setFrequencyKey(const std::string &key, const std::string &value, FrequencyConfig &f) {
    // kTunerFault is the highest lock value, so 0 to 2 are accepted.
    if (key == "lock") return setUnsigned(value, kTunerFault, f.lock, 10);
    if (key == "strength") return setUnsigned(value, 100, f.strength, 10);
    if (key == "quality") return setUnsigned(value, 100, f.quality, 10);
    if (key == "plps") {
        // The flag is set only after the list is accepted, so a bad line does not mark PLPs as
        // given.
        if (!setPlps(value, f.plps)) return false;
        f.plpsGiven = true;
        return true;
    }
    if (key == "fade_every_ms") return setUnsigned(value, 3600000, f.fadeEveryMs, 10);
    if (key == "fade_ms") return setUnsigned(value, 3600000, f.fadeMs, 10);
    return false;
}

}  // namespace

// cfg is not reset here: the text is laid over whatever it already holds.
void parseConfig(const std::string &text, Config &cfg, std::vector<std::string> &errors) {
    std::istringstream in(text);
    std::string raw;
    std::string section;
    // Points into cfg.frequencies and is null outside a frequency section. A std::map keeps its
    // elements in place when others are added, so the pointer holds until the next header.
    FrequencyConfig *frequency = nullptr;
    int lineNo = 0;
    const auto fail = [&](const std::string &what) { errors.push_back("line " + std::to_string(lineNo) + ": " + what); };
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages match the line numbers
        // of the text.
        ++lineNo;
        const std::string line = trim(raw);
        // A marker makes a comment only at the start of a line; a later '#' belongs to the value.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // Both are cleared before the header is checked. After a bad header, the keys below
            // are then reported as outside a section instead of changing the section before it.
            frequency = nullptr;
            section.clear();
            if (line.back() != ']') {
                fail("bad section header '" + line + "'");
                continue;
            }
            // A lone "[" has failed the test above, so the line has at least 2 characters and size
            // - 2 cannot wrap.
            const std::string name = trim(line.substr(1, line.size() - 2));
            uint32_t khz = 0;
            if (name == "stick" || name == "stream" || name == "ci") {
                section = name;
            } else if (setUnsigned(name, 10000000, khz, 10) && khz > 0) {
                section = name;
                // Creates the entry with its defaults or finds the existing one, so two sections
                // for the same frequency add up.
                frequency = &cfg.frequencies[khz];
            } else {
                fail("unknown section '" + name + "' (stick, stream, ci or a frequency in kHz)");
            }
            continue;
        }
        // The first '=' splits the line, so a value may hold more of them: "menu = a=b" gives
        // "a=b".
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            fail("expected key = value");
            continue;
        }
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        bool applied = false;
        if (section == "stick") applied = setStickKey(key, value, cfg);
        else if (section == "stream") applied = setStreamKey(key, value, cfg);
        else if (section == "ci") applied = setCiKey(key, value, cfg.ci);
        else if (frequency) applied = setFrequencyKey(key, value, *frequency);
        else {
            fail("'" + key + "' outside a known section");
            continue;
        }
        if (!applied) fail("bad key or value '" + key + " = " + value + "' in [" + section + "]");
    }
}

bool loadConfig(const std::string &dir, Config &cfg, std::vector<std::string> &errors) {
    // Reset before the folder check, so a failed call leaves no settings from an earlier load.
    cfg = Config{};
    struct stat st {};
    if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        errors.push_back("'" + dir + "' is not a folder; no transport-stream files are served");
        return false;
    }
    cfg.dir = dir;
    const std::string path = dir + "/stick.ini";
    std::ifstream in(path, std::ios::binary);
    // A stick.ini that cannot be opened counts as success without a message, and cfg keeps the
    // defaults plus dir.
    if (!in) return true;
    std::ostringstream text;
    text << in.rdbuf();
    // Collected apart so that the path is put before these messages only, not before those the
    // caller already had in errors.
    std::vector<std::string> lineErrors;
    parseConfig(text.str(), cfg, lineErrors);
    for (const auto &e : lineErrors) errors.push_back(path + ": " + e);
    return true;
}

}  // namespace vstick
