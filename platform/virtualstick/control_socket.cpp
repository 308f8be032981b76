/*
 * Lets another process drive the virtual stick with lines of text over a Unix socket.
 * startControlSocket binds the path and leaves a detached thread accepting clients; serve cuts a
 * client's bytes into lines and sends back one answer line for each. runControlCommand does the
 * work and keeps no state of its own. It is also what vstick_control calls, so it may run on a
 * test's thread and the socket's thread at once. Answers begin with "ok" or "error", and
 * vstick_control takes its result from that.
 */
#include "control_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "ci_module.h"
#include "stick.h"

namespace vstick {

namespace {

constexpr size_t kLongestLine = 4096;
// Longer APDUs the host sent are left out of a ci-record answer.
constexpr size_t kLongestRecordedApdu = 65536;

// The whole word must be a decimal number within the range: "12x" fails because end stops at the
// x. errno is cleared first, since strtoll sets it on overflow but does not reset it on success.
// out is written even when the result is false.
bool parseNumber(const std::string &word, long long min, long long max, long long &out) {
    errno = 0;
    char *end = nullptr;
    out = std::strtoll(word.c_str(), &end, 10);
    return !word.empty() && errno == 0 && *end == '\0' && out >= min && out <= max;
}

// send may take just part of the text, so the rest is sent in further rounds. MSG_NOSIGNAL turns a
// client that has left into an error return, where SIGPIPE would by default end the whole process.
bool writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A line may arrive in pieces, or several in one read, so bytes collect in pending until a newline
// comes. When the client closes, an unfinished last line is dropped without being run.
void serve(int fd) {
    std::string pending;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        pending.append(buf, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!writeAll(fd, runControlCommand(line) + "\n")) return;
        }
        // Complete lines are already gone from pending, so this measures the unfinished rest and
        // keeps a client that sends no newline from growing it without bound.
        if (pending.size() > kLongestLine) {
            writeAll(fd, "error line too long\n");
            return;
        }
    }
}

// operator-message <kind> <duration> <flash> <banner> <size> <text>: the text is the rest of the
// line after one blank, blanks included; it may be empty.
std::string operatorMessage(Stick &stick, const std::string &line) {
    static const char *const kUsage =
        "error usage: operator-message <kind 0-255> <seconds 0-65535> <flash 0-255> <banner 0-255> <size 0-255> <text>";
    std::istringstream in(line);
    std::string word;
    in >> word;
    // The limits match the field widths, so the casts below lose nothing: the second value has 16
    // bits, the others 8.
    const long long max[5] = {255, 65535, 255, 255, 255};
    long long n[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (!(in >> word) || !parseNumber(word, 0, max[i], n[i])) return kUsage;
    }
    std::string text;
    // Tells an absent text from a present one. The end of the line means empty text, one blank is
    // removed, and any other character, such as a tab, is a usage error. Two blanks before "Hi"
    // leave " Hi".
    const int next = in.peek();
    if (next == ' ') {
        in.get();
        std::getline(in, text);
    } else if (next != std::char_traits<char>::eof()) {
        return kUsage;
    }
    if (text.size() > kMaxOperatorText) return "error the text is longer than " + std::to_string(kMaxOperatorText) + " bytes";
    OperatorText message;
    message.kind = static_cast<uint8_t>(n[0]);
    message.duration = static_cast<uint16_t>(n[1]);
    message.flash = static_cast<uint8_t>(n[2]);
    message.banner = static_cast<uint8_t>(n[3]);
    message.size = static_cast<uint8_t>(n[4]);
    message.text = text;
    // One value carries both outcomes: negative means not plugged, anything else is the checksum,
    // shown with at least four digits, so 0x1f appears as 0x001f.
    const long crc = stick.sendOperatorMessage(message);
    if (crc < 0) return "error the stick is not plugged";
    char answer[32];
    std::snprintf(answer, sizeof answer, "ok crc=0x%04lx", crc);
    return answer;
}

// The host resources a module opens sessions to, by the names the control socket takes.
bool resourceByName(const std::string &name, uint32_t &resource) {
    // These ids must equal the constants in ci_module.cpp, because the module files its records
    // under them; a differing value would report no records.
    static const std::pair<const char *, uint32_t> kResources[] = {
        {"rm", 0x00010041}, {"ai", 0x00020041}, {"cas", 0x00030041}, {"dt", 0x00240041},
        {"hc", 0x00200041}, {"sas", 0x00961001}, {"mmi", 0x00400041},
    };
    for (const auto &entry : kResources) {
        if (name == entry.first) {
            resource = entry.second;
            return true;
        }
    }
    return false;
}

// "ok <count>", then " | <ms> <bytes in hex>" for each APDU the module received on its session to
// the resource, oldest first.
std::string describeReceived(uint32_t resource) {
    CaModule &module = CaModule::instance();
    // The count is read once, so blocks that arrive during the loop are left for the next call.
    const size_t count = module.receivedCount(resource);
    std::string out = "ok " + std::to_string(count);
    std::vector<uint8_t> apdu(kLongestRecordedApdu);
    for (size_t i = 0; i < count; ++i) {
        unsigned long long ms = 0;
        const long length = module.received(resource, i, apdu.data(), apdu.size(), &ms);
        // A record longer than the buffer is skipped but still counted, so fewer entries than the
        // count may follow. The same happens if the records are cleared meanwhile.
        if (length < 0) continue;
        out += " | " + std::to_string(ms);
        char hex[4];
        for (long b = 0; b < length; ++b) {
            // Each byte brings its own leading blank, so a record reads like " | 12 9f 80 10 00".
            std::snprintf(hex, sizeof hex, " %02x", apdu[static_cast<size_t>(b)]);
            out += hex;
        }
    }
    return out;
}

}  // namespace

// Commands are matched on blank-separated words, while those that carry free text go back to the
// line itself, since splitting would lose their blanks. "plug" with an extra word matches no
// branch and is answered as unknown.
std::string runControlCommand(const std::string &line) {
    Stick &stick = Stick::instance();
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return "error empty command";
    const std::string &command = words[0];
    long long n[4] = {};
    if (command == "plug" && words.size() == 1) {
        stick.plug();
    } else if (command == "unplug" && words.size() == 1) {
        stick.unplug();
    } else if (command == "state" && words.size() == 1) {
        return "ok " + stick.describe();
    } else if (command == "reset-absence") {
        if (words.size() != 2 || !parseNumber(words[1], 0, 600000, n[0])) return "error usage: reset-absence <ms>";
        stick.setResetAbsence(static_cast<uint32_t>(n[0]));
    } else if (command == "pacing") {
        // The rate may be left out; n[0] then stays 0 and is passed on as such.
        const bool rateOk = words.size() == 2 || (words.size() == 3 && parseNumber(words[2], 1000, 1000000000, n[0]));
        const std::string mode = words.size() > 1 ? words[1] : "";
        if (!rateOk || (mode != "pcr" && mode != "fixed" && mode != "none"))
            return "error usage: pacing pcr|fixed|none [bits/s]";
        stick.setPacing(mode == "pcr" ? Pacing::Pcr : mode == "fixed" ? Pacing::Fixed : Pacing::None,
                        static_cast<uint32_t>(n[0]));
    } else if (command == "signal") {
        // The clear form is tried first and accepts 0 kHz, which the setting form refuses. A bad
        // number here falls through to the usage error below.
        if (words.size() == 3 && words[2] == "clear" && parseNumber(words[1], 0, 10000000, n[0])) {
            stick.clearSignal(static_cast<uint32_t>(n[0]));
            return "ok";
        }
        if (words.size() != 5 || !parseNumber(words[1], 1, 10000000, n[0]) || !parseNumber(words[2], 0, 2, n[1]) ||
            !parseNumber(words[3], 0, 100, n[2]) || !parseNumber(words[4], 0, 100, n[3]))
            return "error usage: signal <kHz> <lock 0-2> <strength 0-100> <quality 0-100> | signal <kHz> clear";
        stick.setSignal(static_cast<uint32_t>(n[0]),
                        SignalState{static_cast<int>(n[1]), static_cast<int>(n[2]), static_cast<int>(n[3])});
    } else if (command == "operator-message") {
        return operatorMessage(stick, line);
    } else if (command == "ci-record") {
        uint32_t resource = 0;
        if (words.size() != 2 || !resourceByName(words[1], resource))
            return "error usage: ci-record rm|ai|cas|dt|hc|sas|mmi";
        return describeReceived(resource);
    } else if (command == "operator-info") {
        // Skips the command and one separator, so further blanks belong to the text. For
        // "operator-info" alone, start is 14 and the line has 13 characters; the size test keeps
        // substr from throwing and sends an empty text.
        const size_t start = line.find(command) + command.size() + 1;
        if (!stick.sendOperatorInfo(start < line.size() ? line.substr(start) : std::string()))
            return "error the stick is not plugged";
    } else if (command == "firmware-image" && words.size() == 1) {
        size_t size = 0;
        uint32_t crc = 0;
        if (!stick.firmwareImageSummary(size, crc)) return "error no complete firmware image";
        return "ok " + firmwareSummaryText(size, crc);
    } else {
        return "error unknown command '" + line + "'";
    }
    return "ok";
}

// A failure does not stop the caller: the program goes on without the control socket.
void startControlSocket(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The equal case is refused too, because the copy below includes the terminating zero.
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "vstick: control socket path too long: %s\n", path.c_str());
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::unlink(path.c_str());
    // A socket file left by an earlier run would make bind fail, which is why the path is unlinked
    // first.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        std::fprintf(stderr, "vstick: no control socket at %s: %s\n", path.c_str(), std::strerror(errno));
        ::close(fd);
        return;
    }
    // The descriptor is captured by value because this function returns while the thread runs on.
    std::thread([fd] {
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                // These two concern a single call or connection, so the loop goes on; another
                // error ends the thread.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            // Runs on the accepting thread, so one client is served at a time and the next waits
            // in the listen queue until this one closes.
            serve(client);
            ::close(client);
        }
    }).detach();
}

}  // namespace vstick
