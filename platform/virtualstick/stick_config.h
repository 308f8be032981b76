#pragma once
// The stick's configuration: VSTICK_DIR with its transport-stream files and the optional
// "stick.ini". Every value has a default, so a missing or partly bad file still gives a usable stick.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vstick {

enum class Pacing { Pcr, Fixed, None };
enum class AcceptRule { Always, Never, Match };

struct Plp {
    uint8_t id = 0;
    uint8_t profile = 0;
};

// Lock values as the status record carries them.
constexpr int kUnlocked = 0;
constexpr int kLocked = 1;
constexpr int kTunerFault = 2;

struct FrequencyConfig {
    int lock = kLocked;
    int strength = 80;
    int quality = 70;
    bool plpsGiven = false;
    std::vector<Plp> plps;
    uint32_t fadeEveryMs = 0;  // 0: no fades
    uint32_t fadeMs = 0;
};

// A page of the CA module's MMI script.
struct MmiPage {
    enum Kind { Menu, List, Enquiry } kind = Menu;
    std::vector<std::string> texts;  // menu and list: title, subtitle, bottom, items; enquiry: its text
    bool blind = false;
    uint8_t answerLength = 0;
};

// The CA module behind the stick's common interface ([ci] of stick.ini).
struct CiConfig {
    bool module = true;                  // a module answers the host's CI stack
    std::vector<uint32_t> resources;     // what its profile_reply lists
    std::vector<uint16_t> caSystemIds{0x0000, 0x0001};
    int dateTimeInterval = -1;           // seconds asked in date_time_enq; -1: it asks nothing
    uint8_t applicationType = 1;
    uint16_t applicationManufacturer = 0x0B00;
    uint16_t manufacturerCode = 0x0001;
    std::string menu = "Virtual CA module";
    // Private host applications it knows (8-character ids); with none it opens no SAS session.
    std::vector<std::string> sasApplications;
    // The MMI script, one page per mmi_page line: "menu|title|subtitle|bottom|item|...",
    // "list|..." alike, or "enq|blind (yes/no)|answer length|text".
    std::vector<MmiPage> mmiPages;
    // The program number whose first CA PMT makes the module run its MMI script unasked, as a
    // module does for a locked channel; -1: none.
    int mmiOpenOnCaPmt = -1;
};

struct Config {
    std::string dir;  // empty: no stream files

    uint16_t vendorId = 0x2f63;
    uint16_t productId = 0xfe01;
    bool plugged = true;

    // Stick information (reply 18) and the version it reports after a firmware download.
    std::string serial = "VS0000000001";
    std::string version = "1.0.0";
    std::string caId = "0B00";
    uint32_t chipId = 0x12345678;
    std::string upgradedVersion = "1.0.1";

    // Type reply (24): the type word and the words A to D.
    uint16_t typeWord = 0x0041;
    uint16_t typeA = 0x0002;
    uint16_t typeB = 0x0003;
    uint16_t typeC = 0x0001;
    uint16_t typeD = 0x0004;

    uint32_t resetAbsenceMs = 1500;
    uint32_t replyDelayMs = 0;
    uint32_t lockDelayMs = 0;
    uint32_t replySplit = 0;  // 0: no splitting
    bool replyCoalesce = false;

    AcceptRule upgradeAccept = AcceptRule::Always;   // update check, tag 49
    AcceptRule firmwareAccept = AcceptRule::Always;  // firmware download (Always or Never)
    bool firmwareCheck = false;  // a downloaded image must carry its own trailer (vstick_control.h)

    Pacing pacing = Pacing::Pcr;
    uint32_t rateBps = 5000000;  // fixed pacing, and PCR pacing of a file without usable PCRs
    uint32_t chunkMs = 10;       // longest time a paced packet waits for more to join its read

    std::map<uint32_t, FrequencyConfig> frequencies;  // by kHz

    CiConfig ci;

    // The settings of a frequency, defaults when stick.ini names none.
    FrequencyConfig frequency(uint32_t khz) const;
};

// Applies the text of a stick.ini to cfg. Each bad line leaves its setting at the value it had and
// adds one message ("line N: ...") to errors.
void parseConfig(const std::string &text, Config &cfg, std::vector<std::string> &errors);

// Defaults, then dir/stick.ini when present. Returns false (with a message) when dir is not a
// readable folder; cfg then holds the defaults without a folder.
bool loadConfig(const std::string &dir, Config &cfg, std::vector<std::string> &errors);

}  // namespace vstick
