/*
 * Makes up a service's programme guide from constant tables, without storing it. planDay hashes
 * the service id, the day number and a running index, and that one hash picks programme, length
 * and episode of an event, so the same service settings and day give the same plan again.
 * planEvents joins whole days and keeps what overlaps a time window, and presentFollowing takes
 * the first two events of such a window. eventDescriptors turns one planned event into
 * descriptors, with texts from eventTitle, eventSummary and eventDetails.
 */
#include "programme_plan.h"

#include "si/descriptors.h"

#include <algorithm>
#include <stdexcept>

namespace zeb::tsgen {

namespace {

// planDay picks a row by hash modulo the row count, so adding, removing or reordering rows changes
// which programmes existing services and days get. Events keep pointers into these tables, which
// is sound because they have static storage.
const Programme kNews[] = {
    {"Nachrichten", "News", 0x21, "Aktuelle Meldungen aus dem In- und Ausland.", "The latest reports from home and abroad."},
    {"Wetter für Übermorgen", "Weather Outlook", 0x22, "Sonne, Wolken, Schnee: die Aussichten für Süddeutschland.",
     "Sun, clouds, snow: the outlook for the south."},
    {"Börse am Abend", "Markets Tonight", 0x21, "Kurse, Zinsen und Währungen des Tages.", "Prices, rates and currencies of the day."},
    {"Politik im Gespräch", "Politics in Conversation", 0x23, "Gäste aus Bund und Ländern diskutieren.",
     "Guests from federal and state politics debate."},
};
const Programme kSport[] = {
    {"Fußball: Bundesliga", "Football: Bundesliga", 0x43, "Alle Spiele, alle Tore des Spieltags.", "Every match and every goal of the day."},
    {"Tennis - Grand Slam", "Tennis - Grand Slam", 0x44, "Live vom Centre Court.", "Live from Centre Court."},
    {"Sportschau", "Sports Show", 0x41, "Berichte, Analysen und Interviews.", "Reports, analysis and interviews."},
    {"Motorsport: Großer Preis", "Motor Racing: Grand Prix", 0x47, "Qualifikation und Rennen.", "Qualifying and race."},
};
// The high nibble of the content byte is 1 in each of these rows, and eventDetails relies on that
// to recognise a film and add credits.
const Programme kMovies[] = {
    {"Der Schatz im Silbersee", "The Treasure of Silver Lake", 0x12, "Abenteuer im Wilden Westen.", "Adventure in the Wild West."},
    {"Tödliche Grüße aus Köln", "Deadly Greetings from Cologne", 0x11, "Ein Kommissar ermittelt im Rheinland.",
     "An inspector investigates along the Rhine."},
    {"Ärger im Hühnerstall", "Trouble in the Henhouse", 0x14, "Eine Komödie vom Land.", "A country comedy."},
    {"Die Brücke über die Weiße Elster", "The Bridge over the White Elster", 0x16, "Drama in drei Akten.", "A drama in three acts."},
};
const Programme kKids[] = {
    {"Die Maus und der Bär", "The Mouse and the Bear", 0x55, "Zeichentrick für die Kleinen.", "Cartoons for the little ones."},
    {"Märchenstunde", "Fairy Tale Hour", 0x52, "Es war einmal ein König ...", "Once upon a time there was a king ..."},
    {"Schlaue Füchse", "Clever Foxes", 0x54, "Wissen für Kinder.", "Knowledge for children."},
};
const Programme kMusic[] = {
    {"Klassik am Sonntag", "Classics on Sunday", 0x64, "Sinfonien von Brahms und Schönberg.", "Symphonies by Brahms and Schoenberg."},
    {"Rock & Pop - Die größten Hits", "Rock & Pop - The Greatest Hits", 0x61, "Vierzig Jahre Hitparade.", "Forty years of charts."},
    {"Jazz-Nächte", "Jazz Nights", 0x62, "Live aus dem Club.", "Live from the club."},
    {"Volksmusik aus Österreich", "Folk Music from Austria", 0x63, "Zither, Hackbrett und Gesang.", "Zither, dulcimer and song."},
};

// A programme table with its row count and four lengths in minutes. A length listed twice is drawn
// twice as often: 30 fills two of the four news slots, so about half of the news events last half
// an hour.
struct Genre {
    const Programme *programmes;
    size_t count;
    uint32_t minutes[4];  // durations to choose from
};

// Any name without a match of its own gets the news tables, so a misspelt genre raises no error.
// "mixed" has to be resolved by the caller, as planDay does. The returned reference stays valid
// because the genres are static.
const Genre &genreNamed(const std::string &name) {
    static const Genre news{kNews, std::size(kNews), {15, 30, 30, 45}};
    static const Genre sport{kSport, std::size(kSport), {60, 90, 120, 45}};
    static const Genre movies{kMovies, std::size(kMovies), {90, 105, 120, 95}};
    static const Genre kids{kKids, std::size(kKids), {25, 30, 15, 30}};
    static const Genre music{kMusic, std::size(kMusic), {60, 60, 90, 120}};
    if (name == "sport") return sport;
    if (name == "movies") return movies;
    if (name == "kids") return kids;
    if (name == "music") return music;
    return news;
}

// FNV-1a over the twelve bytes of a, b and c, low byte first. The result must stay the same across
// runs and platforms, since the whole guide follows from it.
uint32_t mix(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = 2166136261u;
    for (uint32_t v : {a, b, c})
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    // Folds the high bits into the low ones, which the modulo picks in planDay depend on.
    return h ^ (h >> 15);
}

// The events of one UTC day, from midnight to midnight.
std::vector<PlannedEvent> planDay(const ServiceSpec &service, UtcSeconds midnight) {
    const uint16_t mjd = modifiedJulianDate(midnight);
    std::vector<PlannedEvent> out;
    UtcSeconds t = midnight;
    // Events follow each other without a gap, since the next one starts where the last ended. The
    // index feeds both the hash and the event id.
    for (uint32_t index = 0; t < midnight + kSecondsPerDay; ++index) {
        const uint32_t h = mix(service.serviceId, mjd, index);
        static const char *const kMixed[] = {"news", "sport", "movies", "kids", "music"};
        // Different shifts of one hash make the choices. With h = 0x1234 in a mixed service, h % 5
        // = 0 gives news, 0x123 % 4 = 3 the fourth programme, 0x12 % 4 = 2 a length of 30 minutes,
        // and 1 + 1 % 200 episode 2.
        const Genre &genre = genreNamed(service.epgGenre == "mixed" ? kMixed[h % 5] : service.epgGenre);
        const Programme *programme = &genre.programmes[(h >> 4) % genre.count];
        UtcSeconds end = t + 60 * genre.minutes[(h >> 8) % 4];
        // Cuts the last event at midnight, so no event crosses into the next day and each day can
        // be planned alone. A 30-minute event starting at 23:50 lasts 10 minutes.
        end = std::min(end, midnight + kSecondsPerDay);
        // Six bits of day and ten bits of index: day 60000 and index 5 give 32 << 10 | 5 = 32773.
        // The shortest length is 15 minutes, so a day has at most 96 events and the index stays
        // within its ten bits. Ids repeat after 64 days.
        out.push_back({static_cast<uint16_t>((mjd % 64) << 10 | index), t, static_cast<uint32_t>(end - t), programme,
                       static_cast<int>(1 + (h >> 12) % 200)});
        t = end;
    }
    return out;
}

}  // namespace

std::vector<PlannedEvent> planEvents(const ServiceSpec &service, UtcSeconds from, UtcSeconds to) {
    std::vector<PlannedEvent> out;
    // Starting at the midnight before from is enough because events never cross midnight. Both
    // window ends are exclusive: an event ending exactly at from or starting exactly at to is left
    // out.
    for (UtcSeconds day = utcMidnight(from); day < to; day += kSecondsPerDay)
        for (const PlannedEvent &e : planDay(service, day))
            if (e.start < to && e.start + static_cast<UtcSeconds>(e.durationSeconds) > from) out.push_back(e);
    return out;
}

// The days are filled without gaps, so the first event overlapping the window is the one running
// at t and the second follows it, even across midnight. No event exceeds two hours, so a window of
// one day holds both, and the exception guards that invariant.
PresentFollowing presentFollowing(const ServiceSpec &service, UtcSeconds t) {
    const std::vector<PlannedEvent> events = planEvents(service, t, t + kSecondsPerDay);
    if (events.size() < 2) throw std::logic_error("programme plan has a gap");
    return {events[0], events[1]};
}

// Any language other than "deu" gets the English text, here and in the two functions below.
std::string eventTitle(const PlannedEvent &event, const std::string &language) {
    return language == "deu" ? event.programme->titleDeu : event.programme->titleEng;
}

std::string eventSummary(const PlannedEvent &event, const std::string &language) {
    return language == "deu" ? event.programme->summaryDeu : event.programme->summaryEng;
}

std::string eventDetails(const PlannedEvent &event, const std::string &language) {
    // Films carry credits long enough to need two extended event descriptors.
    const bool film = (event.programme->content >> 4) == 1;
    const std::string n = std::to_string(event.episode);
    if (language == "deu") {
        // The newline before the credits becomes the SI line break control code when the text is
        // encoded.
        std::string text = std::string(event.programme->summaryDeu) + " Folge " + n + ".";
        if (film)
            text += "\nMit Anna Müller, Jürgen Weiß, Zoë Köhler und Björn Schäfer. Buch und Regie: Hans-Jörg Größer. "
                    "Kamera: Käthe Öztürk. Musik: Das Orchester der Zeb-Studios unter der Leitung von Grete Übel. "
                    "Eine Produktion der Zeb-Studios in Zusammenarbeit mit dem Südfunk.";
        return text;
    }
    std::string text = std::string(event.programme->summaryEng) + " Episode " + n + ".";
    if (film)
        text += "\nStarring Anna Mueller, Juergen Weiss, Zoe Koehler and Bjoern Schaefer. Written and directed by Hans-Joerg "
                "Groesser. Camera: Kaethe Oeztuerk. Music: the Zeb Studios Orchestra conducted by Grete Uebel. "
                "A Zeb Studios production in association with Suedfunk.";
    return text;
}

// Short events for all languages come first, then the extended events, then a single content
// descriptor, which has no language. A character missing from the service's character table makes
// the encoding throw.
std::vector<Bytes> eventDescriptors(const ServiceSpec &service, const PlannedEvent &event) {
    std::vector<Bytes> out;
    for (const std::string &lang : service.epgLanguages)
        out.push_back(desc::shortEvent(lang, eventTitle(event, lang), eventSummary(event, lang), service.epgCoding));
    for (const std::string &lang : service.epgLanguages)
        for (Bytes &d : desc::extendedEvent(lang, eventDetails(event, lang), service.epgCoding)) out.push_back(std::move(d));
    out.push_back(desc::content({{event.programme->content, 0}}));
    return out;
}

}  // namespace zeb::tsgen
