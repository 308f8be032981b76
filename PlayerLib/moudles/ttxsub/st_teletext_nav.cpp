// Teletext page navigation (the ST_teletext calls, under g_stlock) and the page links: three-digit
// page numbers found in the drawn text, which the link task highlights.

#include <array>
#include <atomic>
#include <mutex>

#include "ks_lock.h"
#include "st_teletext.h"

namespace {

// Capacity of the link table. When every slot holds a valid link, a number found at a new place is
// dropped.
constexpr u32 kMaxLinks = 50;
constexpr u8 kDigitGlyph0 = 17;  // glyph of "0"; "9" is 26
constexpr int kNoLink = -1;

// Page left by the last change of page. Going back runs through module_teletextSetPage, which
// stores the page being left here, so a second call returns to where the first one started.
std::atomic<u32> g_previousPage{TTX_FIRST_PAGE};

// Keeps what module_teletextOutKey needs to draw the number again, so the link task can blink it
// without the page data.
struct Link {
    u16 x = 0;
    u16 y = 0;
    u8 fg = 0;
    u8 bg = 0;
    u8 font = 0;
    u8 flags = 0;
    // Glyph indices, not character codes: pageOf subtracts kDigitGlyph0 to get the digits.
    std::array<u8, 3> digits{};
    bool valid = false;
};

// The link table, written by the drawing tasks and read by the link task.
struct Links {
    std::mutex lock;
    std::array<Link, kMaxLinks> table{};
    // Must change with each record's valid flag: module_teletextEraseLink returns early when it is
    // 0.
    int valid = 0;  // valid records in the table
    // Index into the table. The record there can be erased while it stays selected, so check its
    // valid flag before using it.
    int selected = kNoLink;
    // Link task only: the link highlighted last and the blink phase.
    int highlighted = kNoLink;
    // A copy, because the table slot may be erased or reused before the old highlight is drawn
    // plain again.
    Link highlightedLink;
    bool blinkOn = false;
};
Links g_links;

bool isDigit(u8 glyph) { return glyph >= kDigitGlyph0 && glyph <= kDigitGlyph0 + 9; }


// The caller holds g_links.lock. Keeps each page number and each position at most once among the
// valid records, so a number redrawn elsewhere moves instead of appearing twice.
void recordLinkLocked(u16 x, u16 y, const u8 *digits, u32 fg, u32 bg, u32 font, u32 flags) {
    const Link fresh{x, y, static_cast<u8>(fg), static_cast<u8>(bg), static_cast<u8>(font), static_cast<u8>(flags),
                     {digits[0], digits[1], digits[2]}, true};
    Link *free = nullptr;
    Link *samePlace = nullptr;
    for (Link &link : g_links.table) {
        if (!link.valid) {
            if (!free) free = &link;
            continue;
        }
        const bool sameDigits = link.digits == fresh.digits;
        if (link.x == x && link.y == y) {
            if (sameDigits) {
                link = fresh;
                return;
            }
            samePlace = &link;
        } else if (sameDigits) {
            // The same number at another place is superseded. Its slot is free from here on and
            // may take the new record.
            link.valid = false;
            --g_links.valid;
            if (!free) free = &link;
        }
    }
    // Overwriting the record at this place leaves the count alone; only filling a free slot adds
    // one.
    if (samePlace) {
        *samePlace = fresh;
    } else if (free) {
        *free = fresh;
        ++g_links.valid;
    }
}

// Glyphs 18, 19, 20 give 1 * 100 + 2 * 10 + 3 = 123.
int pageOf(const Link &link) {
    return (link.digits[0] - kDigitGlyph0) * 100 + (link.digits[1] - kDigitGlyph0) * 10 + (link.digits[2] - kDigitGlyph0);
}

// Moves the selection to the next valid link after (step 1) or before (step -1) the selected one.
void moveLink(int step) {
    if (module_GetObjectType() != TELECAPTION_MODE) return;
    std::unique_lock<std::mutex> guard(g_links.lock);
    bool selected = false;
    int index = g_links.selected;
    for (u32 tries = 0; tries < kMaxLinks; ++tries) {
        // With nothing selected, a forward step starts at slot 0 and a backward step at slot 49.
        // The order is that of the slots, not of positions on the screen.
        index = index == kNoLink ? (step > 0 ? 0 : static_cast<int>(kMaxLinks) - 1) : index + step;
        // No wrap-around: running off either end leaves the selection as it was.
        if (index < 0 || index >= static_cast<int>(kMaxLinks)) break;
        if (g_links.table[index].valid) {
            g_links.selected = index;
            selected = true;
            break;
        }
    }
    guard.unlock();
    // The selected link blinks from now on.
    if (selected) module_WakeLinkTask();
}

}  // namespace

extern "C" {

void module_teletextSetPage(u32 page) {
    if (page < TTX_FIRST_PAGE || page > TTX_LAST_PAGE) return;
    const u32 current = module_teletextGetSelectedPage();
    // Asking again for the current page must not overwrite the page to go back to.
    if (page != current) g_previousPage = current;
    module_teletextSelectPage(page);
    module_teletextRefurbishCaption();
    module_teletextBuildSearchTitle(page);
    module_teletextSetRequestState(1);
}

void module_teletextSetDefaultPage(void) {
    // Set here directly instead of through module_teletextSetPage, so the page left is forgotten
    // and teletextOriginalPage has nowhere to return to.
    g_previousPage = TTX_FIRST_PAGE;
    module_teletextSelectPage(TTX_FIRST_PAGE);
    module_teletextRefurbishCaption();
    module_teletextBuildSearchTitle(TTX_FIRST_PAGE);
    module_teletextSetRequestState(1);
}

void teletextUpPage(void) {
    // Stepping past the last page is harmless to the selection: module_teletextSetPage ignores
    // numbers out of range.
    if (module_GetObjectType() == TELECAPTION_MODE) module_teletextSetPage(module_teletextGetSelectedPage() + 1);
}

void teletextDownPage(void) {
    if (module_GetObjectType() == TELECAPTION_MODE) module_teletextSetPage(module_teletextGetSelectedPage() - 1);
}

void teletextOriginalPage(void) {
    if (module_GetObjectType() != TELECAPTION_MODE) return;
    const u32 previous = g_previousPage.load();
    if (previous != module_teletextGetSelectedPage()) module_teletextSetPage(previous);
}

u32 closeCaptionGetPage(void) { return module_teletextGetSelectedPage(); }

void module_teletextFindNextLink(u16 x, u16 y, const u8 *glyphs, u32 count, u32 fg, u32 bg, u32 font, u32 flags) {
    if (!glyphs || count < 3) return;
    std::lock_guard<std::mutex> guard(g_links.lock);
    u16 at = x;
    // The position advances one cell per glyph, so a number starting at glyph 4 is recorded at x +
    // 4 * TTX_CELL_WIDTH.
    for (u32 i = 0; i < count; at = static_cast<u16>(at + TTX_CELL_WIDTH), ++i) {
        const u8 first = glyphs[i];
        // The first digit must be 1 to 8, glyphs 18 to 25, as in teletext page numbers.
        if (first < kDigitGlyph0 + 1 || first > kDigitGlyph0 + 8) continue;
        // Digits on either side rule a number out: "1234" yields neither 123 nor 234.
        if (i > 0 && isDigit(glyphs[i - 1])) continue;
        if (i + 2 >= count || !isDigit(glyphs[i + 1]) || !isDigit(glyphs[i + 2])) continue;
        if (i + 3 < count && isDigit(glyphs[i + 3])) continue;
        recordLinkLocked(at, y, glyphs + i, fg, bg, font, flags);
    }
}

void module_teletextEraseLink(const Rect_T *rect) {
    if (!rect) return;
    std::lock_guard<std::mutex> guard(g_links.lock);
    if (g_links.valid == 0) return;
    for (Link &link : g_links.table) {
        // Only the link's top left corner is tested, with the right and bottom edges excluded.
        if (link.valid && link.x >= rect->x && link.x < rect->x + rect->width && link.y >= rect->y &&
            link.y < rect->y + rect->height) {
            link.valid = false;
            --g_links.valid;
        }
    }
    // While other links remain the selected index is kept even if its own record went, so moveLink
    // can go on from that slot.
    if (g_links.valid == 0) g_links.selected = kNoLink;
}

void module_teletextRefurbishLink(void) {
    std::lock_guard<std::mutex> guard(g_links.lock);
    g_links.table = {};
    g_links.valid = 0;
    g_links.selected = kNoLink;
}

void teletextDownLink(void) { moveLink(1); }
void teletextUpLink(void) { moveLink(-1); }

void teletextOkLink(void) {
    if (module_GetObjectType() != TELECAPTION_MODE) return;
    int page = 0;
    {
        std::lock_guard<std::mutex> guard(g_links.lock);
        if (g_links.selected == kNoLink || !g_links.table[g_links.selected].valid) return;
        page = pageOf(g_links.table[g_links.selected]);
    }
    module_teletextSetPage(static_cast<u32>(page));
}

u32 module_teletextLinks(u32 *pages, u32 max) {
    std::lock_guard<std::mutex> guard(g_links.lock);
    u32 n = 0;
    for (const Link &link : g_links.table) {
        if (!link.valid) continue;
        // Counting goes on past max, so the result may exceed the number of pages written; a null
        // array just counts.
        if (pages && n < max) pages[n] = static_cast<u32>(pageOf(link));
        ++n;
    }
    return n;
}

int module_showLinkStage(void) {
    Link plain{};
    Link blink{};
    bool redraw = false;
    bool draw = false;
    bool blinkOn = false;
    bool selected = false;
    {
        std::lock_guard<std::mutex> guard(g_links.lock);
        selected = g_links.selected != kNoLink;
        // The selection has moved or gone, so the number highlighted before gets its normal
        // colours back from the saved copy.
        if (g_links.highlighted != kNoLink && g_links.highlighted != g_links.selected) {
            plain = g_links.highlightedLink;
            redraw = true;
            g_links.highlighted = kNoLink;
        }
        if (g_links.selected != kNoLink && g_links.table[g_links.selected].valid) {
            blink = g_links.table[g_links.selected];
            g_links.highlighted = g_links.selected;
            g_links.highlightedLink = blink;
            g_links.blinkOn = !g_links.blinkOn;
            blinkOn = g_links.blinkOn;
            draw = true;
        }
    }
    // Drawn outside the table's lock: drawing erases links under it.
    if (redraw) {
        module_teletextOutKey(plain.font, plain.x, plain.y, plain.digits.data(), 3, plain.fg, plain.bg, plain.flags);
    }
    if (draw) {
        // In one phase the digits take the background colour and vanish; in the next they return
        // in their own.
        const u32 ink = blinkOn ? blink.bg : blink.fg;
        module_teletextOutKey(blink.font, blink.x, blink.y, blink.digits.data(), 3, ink, blink.bg, blink.flags);
    }
    // Tells whether a link is selected, even if its record has been erased and nothing was drawn.
    return selected ? 1 : 0;
}

// The host's page calls, each one step under g_stlock.
void ST_teletextUpPage(void) {
    zeb::SemLock lock(module_stlock());
    teletextUpPage();
}

void ST_teletextDownPage(void) {
    zeb::SemLock lock(module_stlock());
    teletextDownPage();
}

void ST_teletextHomePage(void) {
    zeb::SemLock lock(module_stlock());
    // Unlike the default page call, this remembers the page being left.
    module_teletextSetPage(TTX_FIRST_PAGE);
}

void ST_teletextOriginalPage(void) {
    zeb::SemLock lock(module_stlock());
    teletextOriginalPage();
}

void ST_teletextSetPage(u32 page) {
    zeb::SemLock lock(module_stlock());
    module_teletextSetPage(page);
}

void ST_teletextSetDefaultPage(void) {
    zeb::SemLock lock(module_stlock());
    module_teletextSetDefaultPage();
}

u32 ST_teletextGetPage(void) {
    zeb::SemLock lock(module_stlock());
    return closeCaptionGetPage();
}

}  // extern "C"
