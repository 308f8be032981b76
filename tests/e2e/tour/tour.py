#!/usr/bin/python3
"""Every view a user reaches from the picture, one after the other, and back to the picture.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration): starts `scripts/run` with an
empty home in German, scans and gets started. Then each stop of TOUR is opened from the picture as a
user opens it (the pointer in a hover zone, a click on an entry, a key) and left by its own way back
(a click on the picture, its Exit, Back or Close, the pointer leaving its zone).
For each stop:
- a screenshot of the view;
- its German text shows over the accessibility bus, inside the view's rectangle;
- that rectangle is neither one flat colour nor the picture that was beneath it;
- the menus and pages stay up on Esc, which leaves full screen only;
- back on the picture, the service's colour bars match ffmpeg's first frame as in the newcomer check.

The CA module's menu is the one the demo's module opens unasked on the first channel: it is looked
at when the first run meets it, and closed with its OK. Not stops: the automatic scan page, which
no entry opens: the scan chooser's "Automatic" runs the welcome pages' search, which is the stop
"automatic search" (left by "Get started" once the scan ends).
Full screen comes last: only a window manager grants it, so a small one (openbox) starts for it; a
double click on the picture fills the screen with the picture, Esc gives the window its size back.
The media panel's two language popups are looked at on screenshots, as the media panel check finds
them (Qt keeps popups off the accessibility bus): a checked row where the popup opens, a rectangle
neither flat nor the panel beneath, and clicks on the picture close popup and panel.

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/tour/.
"""

import os
import subprocess
import sys
import time
from dataclasses import dataclass
from typing import Callable

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "media_panel"))
import media_panel  # noqa: E402
import zebe2e  # noqa: E402
from zebe2e import click, extents, find, find_all, wait_for  # noqa: E402

# The teletext view is looked at on this service.
TELETEXT_SERVICE = "Zeb Eins"
# Wheel steps over the channel list, each way, to find a row.
LIST_SCROLLS = 6
# Where a click on the picture lands when the middle is covered: inside the right and bottom hover
# zones' borders (200 and 175 pixels) and below the volume's zone.
PICTURE_MARGIN = 250
BOTTOM_CLEAR = 230
TOP_CLEAR = 60
SPOT_WAIT_S = 3
# Below the settings menu's entries, where the picture shows dimmed.
SETTINGS_EMPTY_X = 340
# Two clicks on the picture this far apart are no double click (that would be full screen).
CLICK_GAP_S = 1.2
# Paint and animation settle before a view's screenshot.
SETTLE_S = 0.7
# The picture back after a view: each look runs ffmpeg for the reference, slow on a busy machine.
PICTURE_WAIT_S = 30
PICTURE_LOOKS = 60
VIEW_WAIT_S = 10
# A view differs from the picture beneath in at least this share of its pixels, by more than
# PIXEL_STEP in a channel; at least INK_PIXELS of it differ so from its commonest colour (a card
# with a few lines of text is mostly its own colour).
MIN_CHANGED_SHARE = 0.05
PIXEL_STEP = 40
INK_PIXELS = 50
# The roles a view's own text is found in.
TEXT_ROLES = ("label", "push button", "check box", "radio button", "list item", "page tab", "toggle button",
              "text", "heading", "static")
OPERATOR_TEXT = "Rundgang"
# The automatic search's scan, and the CA module's menu that may come again on the first channel.
SCAN_WAIT_S = 180
MODULE_MENU_WAIT_S = 15
# Full screen: the window manager's start, and the window's change of size.
WM_START_S = 3
FULL_SCREEN_WAIT_S = 10
# The media panel's picture buttons, left to right, whose popups the tour looks at.
POPUPS = (("subtitle popup", 0), ("audio popup", 1))
OPERATOR_SHOW_S = 30


@dataclass
class Stop:
    """One view of the tour: how it opens from the picture, the German text it shows, its way back.
    open returns the accessible holding the text."""
    name: str
    route: str
    text: Callable
    open: Callable
    back: Callable
    back_how: str
    esc_stays: bool = False


class Tour:
    def __init__(self, check, player, texts, control):
        self.check, self.player, self.texts, self.control = check, player, texts, control
        self.app = player.app
        self.box = zebe2e.window_box(self.app)
        self.service = None
        self.view_rect = None
        self.scan_mark = 0

    def de(self, source, context):
        return self.texts.text(source, context)

    # --- finding a view ---

    def text_node(self, text, timeout=VIEW_WAIT_S):
        """The shown accessible named text, or a label that begins with it and a blank (a label
        that joins a text of its own with a time)."""
        def look():
            return shown_text(self.app, text)
        return wait_for(look, timeout, poll=0.3)

    def gone(self, text, timeout=VIEW_WAIT_S):
        return wait_for(lambda: self.text_node(text, 0) is None, timeout, poll=0.3)

    def dump(self):
        """The named accessibles that show, for the log of a failure."""
        for role in TEXT_ROLES + ("slider",):
            for node in find_all(self.app, role):
                if (node.name or "").strip() or role == "slider":
                    zebe2e.log(f"  {role} {node.name!r} at {extents(node)}")

    def fail(self, message):
        self.dump()
        self.check.fail(message)

    # --- the picture ---

    def on_picture(self, label):
        """Waits for the playing service's colour bars over the whole screen, as the newcomer check
        does."""
        detail = ""
        end = time.monotonic() + PICTURE_WAIT_S
        for look in range(PICTURE_LOOKS):
            if look > 1 and time.monotonic() >= end:
                break
            ok, detail = zebe2e.bars_match(self.check.screenshot(f"picture after {label}"),
                                           self.check.demo_dir, self.check.services[self.service])
            if ok:
                return
            time.sleep(0.5)
        self.fail(f"after {label} the picture of {self.service!r} does not show: {detail}")

    def picture_spots(self):
        """Where a click lands on the picture, away from the hover zones: beside the view that shows
        (self.view_rect) first, then over the dimmed picture a page spreads to the window's edge."""
        x, y, width, height = self.box
        spots = [(x + width // 2, y + height // 3), (x + width - PICTURE_MARGIN, y + height - BOTTOM_CLEAR),
                 (x + width - PICTURE_MARGIN, y + TOP_CLEAR), (x + width // 2, y + height - BOTTOM_CLEAR),
                 (x + SETTINGS_EMPTY_X, y + height - BOTTOM_CLEAR)]
        rect = self.view_rect
        beside = [p for p in spots if rect is None or not inside((p[0], p[1], 1, 1), rect)]
        return beside + [p for p in spots if p not in beside]

    def click_picture(self, until=None):
        """A click on the picture; with until, the next spot while until() stays false."""
        for spot in self.picture_spots():
            click(*spot)
            time.sleep(CLICK_GAP_S)
            if until is None or wait_for(until, SPOT_WAIT_S):
                return True
        return False

    def zap(self, name, then=None):
        """A click on the service's row of the channel list; then() once it plays, then the list
        closed with a click on the picture, and the service's picture."""
        if self.service == name:
            return
        shown = open_list(self)
        row = self.text_node(name, 0)
        # The list opens at the playing row: the wheel over it brings the others in.
        for wheel in [4] * LIST_SCROLLS + [5] * 2 * LIST_SCROLLS:
            if row is not None:
                break
            if shown is not None:
                zebe2e.move(*zebe2e.centre(shown))
            zebe2e.xdotool("click", wheel)
            time.sleep(0.3)
            row = self.text_node(name, 0)
        if row is None:
            self.fail(f"the channel list shows no {name!r}")
        since = self.player.mark()
        zebe2e.click_on(row)
        if not self.player.wait_for_line(zebe2e.PLAYING_MARKER + " " + name, zebe2e.PLAY_DEADLINE_S, since=since):
            self.fail(f"a click on {name!r} in the channel list plays another channel")
        self.service = name
        if then:
            then()
        self.click_picture()
        self.on_picture(f"the zap to {name}")

    def rest_pointer(self):
        """The pointer on the picture, outside every hover zone."""
        x, y, width, height = self.box
        zebe2e.move(x + width // 2, y + height // 3)


def shown_text(app, text):
    """One walk over the shown accessibles: the first of a TEXT_ROLES role named text, or a label
    whose name begins with text and a blank."""
    import pyatspi

    def visit(node, depth):
        if node is None or depth > 40:
            return None
        try:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                return None
            name = (node.name or "").strip()
            role = node.getRoleName()
            if role in TEXT_ROLES and (name == text or (role == "label" and name.startswith(text + " "))):
                return node
            for i in range(node.childCount):
                found = visit(node.getChildAtIndex(i), depth + 1)
                if found is not None:
                    return found
        except Exception:  # a widget that went away while we walked
            return None
        return None

    for i in range(app.childCount):
        found = visit(app.getChildAtIndex(i), 0)
        if found is not None:
            return found
    return None


def view_of(node):
    """The accessible of the view a text lies in: the main window's child that holds it, or the
    top-level window of its own (a dialog or a popup)."""
    import pyatspi
    while node is not None:
        parent = node.parent
        if parent is None or parent.getRole() in (pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME):
            return node
        node = parent
    return None


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return iw > 0 and ih > 0 and ix >= ox and iy >= oy and ix + iw <= ox + ow and iy + ih <= oy + oh


def changed_share(shot, beneath):
    """The share of pixels that differ from the picture beneath by more than PIXEL_STEP."""
    changed = total = 0
    for i in range(0, len(shot.rgb), 6):
        total += 1
        if max(abs(shot.rgb[i + c] - beneath.rgb[i + c]) for c in range(3)) > PIXEL_STEP:
            changed += 1
    return changed / total if total else 0.0


def ink(shot):
    """The pixels that differ from the commonest colour by more than PIXEL_STEP in a channel."""
    counts = {}
    for i in range(0, len(shot.rgb), 3):
        colour = shot.rgb[i:i + 3]
        counts[colour] = counts.get(colour, 0) + 1
    if not counts:
        return 0
    common = max(counts, key=counts.get)
    return sum(n for colour, n in counts.items()
               if max(abs(colour[c] - common[c]) for c in range(3)) > PIXEL_STEP)


def look_at(tour, name, rect, beneath, shot=None):
    """The view's screenshot (taken now unless given): neither flat nor the picture beneath."""
    if shot is None:
        time.sleep(SETTLE_S)
        shot = tour.check.screenshot(name, rect)
    inked = ink(shot)
    if inked < INK_PIXELS:
        tour.fail(f"{name}: its rectangle {rect} is one colour ({inked} pixels differ)")
    share = changed_share(shot, beneath.crop(rect))
    if share < MIN_CHANGED_SHARE:
        tour.fail(f"{name}: only {share:.1%} of its rectangle {rect} differs from the picture beneath")
    tour.check.log(f"{name}: {share:.0%} differs from the picture, {inked} pixels from its commonest colour")


# --- routes --------------------------------------------------------------------------------------

def open_list(tour):
    zebe2e.open_channel_list(tour.check, tour.app, tour.de("CHANNELS", "ChannelsBt"))
    return tour.text_node(tour.service)


def open_bar(tour):
    return zebe2e.open_programme_bar(tour.check, tour.app, tour.box, tour.de("MORE INFO", "ProgressView"))


def open_panel(tour):
    zebe2e.open_media_panel(tour.check, tour.app, tour.box, tour.de("MORE INFO", "ProgressView"))
    return tour.text_node(tour.de("Next", "MediaInfoView"))


def open_teletext(tour):
    buttons = zebe2e.open_media_panel(tour.check, tour.app, tour.box, tour.de("MORE INFO", "ProgressView"))
    zebe2e.do_action(buttons[2], "the teletext button")
    return tour.text_node(tour.de("Exit", "ZebTeletextView"))


def open_menu(tour):
    zebe2e.open_main_menu(tour.check, tour.app, tour.de("CHANNELS", "ChannelsBt"))
    return tour.text_node(tour.de("SETTINGS", "MainMenu"))


def open_settings(tour):
    open_menu(tour)
    zebe2e.press_entry(tour.app, tour.de("SETTINGS", "MainMenu"))
    return tour.text_node(tour.de("OSD Language", "SettingView"))


def open_setting(entry, shows):
    """A settings entry's page: entry and shows are (source, context)."""
    def route(tour):
        open_settings(tour)
        zebe2e.press_setting(tour.app, tour.de(*entry))
        return tour.text_node(tour.de(*shows))
    return route


def open_manual(tour):
    open_setting(("Channel search", "SettingView"), ("Manual", "SearchChannelView"))(tour)
    zebe2e.click_on(tour.text_node(tour.de("Manual", "SearchChannelView")))
    return tour.text_node(tour.de("Manual Channel Search", "ManualSearchView"))


def open_automatic(tour):
    open_setting(("Channel search", "SettingView"), ("Manual", "SearchChannelView"))(tour)
    tour.scan_mark = tour.player.mark()
    zebe2e.click_on(tour.text_node(tour.de("Automatic", "SearchChannelView")))
    return tour.text_node(tour.de("Searching for channels at the moment...", "InitialView"))


def back_by_get_started(tour, _):
    """The scan's end, then "Get started": the first service of the new list plays."""
    zebe2e.press(tour.app, tour.de("Get started", "InitialView"), SCAN_WAIT_S)
    zebe2e.close_module_menu(tour.app, tour.texts, MODULE_MENU_WAIT_S, required=False)
    name = wait_for(lambda: tour.player.playing_service(tour.check.services, tour.scan_mark), zebe2e.PLAY_DEADLINE_S)
    if name is None:
        tour.fail("no service plays after the automatic search's Get started")
    tour.service = name
    tour.rest_pointer()


def open_signal(tour):
    open_menu(tour)
    zebe2e.click_on(tour.text_node(tour.de("Signal", "MainMenu")))
    return tour.text_node(tour.de("Antenna Signal", "ZebSignaleInfo"))


def open_volume(tour):
    import pyatspi
    x, y, width, height = tour.box
    zebe2e.move(x + width - 100, y + height // 2)
    return wait_for(lambda: find(tour.app, pyatspi.ROLE_SLIDER), VIEW_WAIT_S)


def open_message(tour):
    answer = zebe2e.stick_command(tour.control, f"operator-message 5 {OPERATOR_SHOW_S} 0 1 50 {OPERATOR_TEXT}")
    if not answer.startswith("ok"):
        tour.fail(f"the stick refused the operator message: {answer}")
    return tour.text_node(OPERATOR_TEXT)


# --- ways back -----------------------------------------------------------------------------------

def back_by_click(tour, text):
    if not tour.click_picture(lambda: tour.text_node(text, 0) is None):
        tour.fail(f"{text!r} stays after clicks on the picture")
    close_menus(tour)


def close_menus(tour):
    """A click beside a settings page closes the page, a dialog's button the dialog: the menus they
    opened from go with a click on the picture they leave free."""
    menu = tour.de("SETTINGS", "MainMenu")
    tour.view_rect = None
    if tour.text_node(menu, 0) is not None and not tour.click_picture(lambda: tour.text_node(menu, 0) is None):
        tour.fail("the main menu stays after clicks on the picture")


def back_by_leaving(tour, text):
    tour.rest_pointer()
    if not tour.gone(text):
        tour.fail(f"{text!r} stays after the pointer left its zone")


def back_by_button(source, context):
    def back(tour, text):
        zebe2e.click_on(tour.text_node(tour.de(source, context)))
        if not tour.gone(text):
            tour.fail(f"{text!r} stays after {tour.de(source, context)!r}")
        close_menus(tour)
        tour.rest_pointer()
    return back


def back_from_volume(tour, _):
    import pyatspi
    tour.rest_pointer()
    if not wait_for(lambda: find(tour.app, pyatspi.ROLE_SLIDER) is None, VIEW_WAIT_S):
        tour.fail("the volume stays after the pointer left its zone")


def back_from_message(tour, text):
    ok = tour.de("OK", "MailMessageView")
    node = tour.text_node(text, 0)
    window = view_of(node) if node is not None else None
    button = find(window, "push button", ok, usable=True) if window is not None else None
    if button is not None:
        zebe2e.click_on(button)
    if not tour.gone(text, OPERATOR_SHOW_S + 5):
        tour.fail("the operator message stays")
    tour.rest_pointer()


def tour_table(tour):
    de = tour.de
    return [
        Stop("channel sorting", "the settings menu's Channel List",
             lambda: de("Original Channel List", "ChannelSortingView"),
             open_setting(("Channel List", "SettingView"), ("Original Channel List", "ChannelSortingView")),
             back_by_click, "a click on the picture", True),
        Stop("OSD language", "the settings menu's OSD Language",
             lambda: "Čeština",
             open_setting(("OSD Language", "SettingView"), ("Czech", "CommonSettingView")),
             back_by_click, "a click on the picture", True),
        Stop("channel list", "the pointer resting on the CHANNELS tab in the left zone",
             lambda: tour.service, open_list, back_by_click, "a click on the picture"),
        Stop("programme bar", "the pointer in the bottom zone",
             lambda: de("MORE INFO", "ProgressView"), open_bar, back_by_leaving, "the pointer leaving the zone"),
        Stop("media panel", "the pointer resting on MORE INFO",
             lambda: de("Next", "MediaInfoView"), open_panel, back_by_click,
             "a click on the picture"),
        Stop("teletext", f"on {TELETEXT_SERVICE!r}, the media panel's teletext button",
             lambda: de("Exit", "ZebTeletextView"), open_teletext, back_by_button("Exit", "ZebTeletextView"),
             "its Exit"),
        Stop("main menu", "the strip beside the channel list",
             lambda: de("SETTINGS", "MainMenu"), open_menu, back_by_click, "a click on the picture", True),
        Stop("settings menu", "the main menu's SETTINGS",
             lambda: de("OSD Language", "SettingView"), open_settings, back_by_click, "a click on the picture",
             True),
        Stop("scan chooser", "the settings menu's Channel search",
             lambda: de("Manual", "SearchChannelView"),
             open_setting(("Channel search", "SettingView"), ("Manual", "SearchChannelView")),
             back_by_click, "a click on the picture", True),
        Stop("manual scan", "the scan chooser's Manual",
             lambda: de("Manual Channel Search", "ManualSearchView"), open_manual,
             back_by_button("Exit", "ManualSearchView"), "its Exit", True),
        Stop("antenna signal", "the main menu's Signal",
             lambda: de("Antenna Signal", "ZebSignaleInfo"), open_signal,
             back_by_button("Close", "ZebSignaleInfo"), "its Close"),
        Stop("volume", "the pointer in the right zone", lambda: None, open_volume, back_from_volume,
             "the pointer leaving the zone"),
        Stop("operator message", "a forced message the virtual stick sends", lambda: OPERATOR_TEXT,
             open_message, back_from_message, "its OK, or its time running out"),
        Stop("automatic search", "the scan chooser's Automatic",
             lambda: de("Searching for channels at the moment...", "InitialView"), open_automatic,
             back_by_get_started, "its Get started once the scan ends"),
    ]


def visit(tour, stop):
    check = tour.check
    beneath = check.screenshot(f"before {stop.name}")
    node = stop.open(tour)
    text = stop.text()
    if node is None:
        tour.fail(f"{stop.name}: {stop.route} shows no {text!r}" if text else
                  f"{stop.name}: {stop.route} shows nothing")
    view = view_of(node)
    rect = extents(view)
    if not inside(extents(node), rect):
        tour.fail(f"{stop.name}: {text!r} at {extents(node)} is outside the view at {rect}")
    look_at(tour, stop.name, rect, beneath)
    if stop.esc_stays:
        zebe2e.key("Escape")
        time.sleep(SETTLE_S)
        if tour.text_node(text, 0) is None:
            tour.fail(f"{stop.name}: Esc closed it; Esc leaves full screen only")
    text = text or (node.name or "").strip()
    tour.view_rect = rect
    stop.back(tour, text)
    tour.view_rect = None
    tour.on_picture(f"{stop.name}'s way back")
    check.log(f"{stop.name}: {stop.route}; shows {text!r}; back by {stop.back_how}")


def visit_popup(tour, name, button):
    """A language popup of the media panel, found where it opens (centred over its button, ending
    above the panel's bar) by its checked row's red indicator."""
    check = tour.check
    buttons = zebe2e.open_media_panel(check, tour.app, tour.box, tour.de("MORE INFO", "ProgressView"))
    if len(buttons) <= button:
        tour.fail(f"{name}: the media panel shows {len(buttons)} picture buttons")
    bx, by, bw, _ = extents(buttons[button])
    rect = (bx + bw // 2 - media_panel.POPUP_HALF_WIDTH, by - media_panel.POPUP_REACH,
            2 * media_panel.POPUP_HALF_WIDTH, media_panel.POPUP_REACH - media_panel.BAR_GAP)
    beneath = zebe2e.screenshot()
    zebe2e.do_action(buttons[button], f"the {name}'s button")
    time.sleep(media_panel.POPUP_SETTLE_S)
    shot = check.screenshot(name, rect)
    if media_panel.checked_indicator(shot) is None:
        tour.fail(f"{name}: no checked row where it opens, at {rect}")
    look_at(tour, name, rect, beneath, shot)
    tour.view_rect = rect
    panel = tour.de("Next", "MediaInfoView")
    if not tour.click_picture(lambda: tour.text_node(panel, 0) is None):
        tour.fail(f"{name}: the media panel stays after clicks on the picture")
    tour.view_rect = None
    tour.on_picture(f"{name}'s way back")
    check.log(f"{name}: the media panel's button; a checked row on screen; back by clicks on the picture")


def visit_full_screen(tour):
    """A double click on the picture fills the screen; Esc leaves full screen and nothing else."""
    check = tour.check
    window = tour.box
    screen = zebe2e.screenshot()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(WM_START_S)
        tour.rest_pointer()
        x, y, width, height = zebe2e.window_box(tour.app)
        zebe2e.move(x + width // 2, y + height // 3)
        zebe2e.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        full = (0, 0, screen.width, screen.height)
        if wait_for(lambda: zebe2e.window_box(tour.app) == full, FULL_SCREEN_WAIT_S) is False:
            tour.fail(f"a double click leaves the window at {zebe2e.window_box(tour.app)}, not {full}")
        tour.box = full
        tour.on_picture("the double click")
        zebe2e.key("Escape")
        if wait_for(lambda: zebe2e.window_box(tour.app)[2:] == window[2:], FULL_SCREEN_WAIT_S) is False:
            tour.fail(f"Esc leaves the window at {zebe2e.window_box(tour.app)}, not {window[2]}x{window[3]}")
        tour.box = zebe2e.window_box(tour.app)
        tour.on_picture("Esc")
    finally:
        wm.terminate()
        wm.wait()
    check.log("full screen: a double click on the picture; the picture fills the screen; back by Esc")


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("tour", args)
    texts = zebe2e.Translations(args.root, "de")
    control = os.path.join(check.work, "vstick.sock")
    module_menu = {}

    with check.start(1, 300, env={"VSTICK_CONTROL": control}) as player:
        def met_module_menu(title):
            # Its own window: what lies beneath is looked at once the picture shows.
            time.sleep(SETTLE_S)
            rect = extents(view_of(title))
            module_menu["rect"] = rect
            module_menu["shot"] = check.screenshot("CA module menu", rect)
            module_menu["ok"] = find(view_of(title), "push button", texts.text("OK", "MenuListView")) is not None

        # The module opens its menu on "Zeb Eins": after the first run if another channel plays first.
        first = check.first_run(player, texts, on_module_menu=met_module_menu, module_menu_required=False)
        tour = Tour(check, player, texts, control)
        tour.service = first
        if first != TELETEXT_SERVICE:
            tour.zap(TELETEXT_SERVICE, lambda: zebe2e.close_module_menu(
                player.app, texts, required="rect" not in module_menu, on_shown=met_module_menu))
        if not module_menu.get("ok"):
            check.fail(f"the CA module's menu shows no {texts.text('OK', 'MenuListView')!r}")
        tour.rest_pointer()
        tour.on_picture("the CA module menu's OK")
        look_at(tour, "CA module menu", module_menu["rect"], zebe2e.screenshot(), module_menu["shot"])
        check.log(f"CA module menu: opened by the module on {TELETEXT_SERVICE!r}; shows "
                  f"{zebe2e.MODULE_MENU_TITLE!r} and {texts.text('OK', 'MenuListView')!r}; back by its OK")
        for stop in tour_table(tour):
            visit(tour, stop)
        for name, button in POPUPS:
            visit_popup(tour, name, button)
        visit_full_screen(tour)
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
