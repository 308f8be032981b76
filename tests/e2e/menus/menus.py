#!/usr/bin/python3
"""The on-screen language chosen in the settings, as a newcomer chooses it, and kept after a kill.

Starts `scripts/run` with an empty home and LANG=de_DE.UTF-8, scans and gets started (in German),
opens the main menu from the strip beside the channel list, presses SETTINGS, "OSD Language" and
"English": the settings menu then reads "Channel search" and "Channel List". Kills the player,
starts it again: the get-started page and the settings menu are in English still.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402

# The pointer rests this long on the CHANNELS tab before the channel list and the strip open.
HOVER_S = 1.0


def open_main_menu(check, app, channels_text):
    """The CHANNELS tab from the left hover zone, the strip beside the list, the red column."""
    x, y, _, height = zebe2e.window_box(app)
    check.log(f"window at {x},{y}, {height} high")
    # The left zone (above the tab's place) brings up the tab; the pointer resting on the tab opens
    # the list and the strip.
    zebe2e.move(x + 100, y + 150)
    tab = zebe2e.wait_for(lambda: zebe2e.showing_button(app, channels_text), 5)
    if tab is None:
        raise SystemExit("the CHANNELS tab does not come up in the left zone")
    tab_x, tab_y = zebe2e.centre(tab)
    zebe2e.move(tab_x + 5, tab_y)
    time.sleep(HOVER_S)
    check.screenshot("channel list and strip")
    # The strip's button has a picture and no text: it fills the strip at the window's left edge.
    zebe2e.click(x + 20, y + height // 2)
    check.screenshot("main menu")


def click_control(app, role, name, timeout=10):
    """Clicks a shown control with the pointer, as a hand does: the entries that check themselves
    offer the accessibility bus a toggle, which checks them without their click."""
    control = zebe2e.wait_for(lambda: zebe2e.find(app, role, name, usable=True), timeout, poll=0.5)
    if control is None:
        raise SystemExit(f"no usable {name!r} showed within {timeout} s")
    zebe2e.click_on(control)
    zebe2e.log(f"clicked {name!r}")


# The column's entries check themselves (check boxes to the accessibility bus); those of the
# settings menu and the language page are exclusive groups (radio buttons).
def press_entry(app, name):
    import pyatspi
    click_control(app, pyatspi.ROLE_CHECK_BOX, name)


def press_setting(app, name):
    import pyatspi
    click_control(app, pyatspi.ROLE_RADIO_BUTTON, name)


def settings_menu_reads(app, texts, timeout=10):
    """Whether the settings menu shows every one of the texts."""
    import pyatspi
    return zebe2e.wait_for(lambda: all(zebe2e.find(app, pyatspi.ROLE_RADIO_BUTTON, t) for t in texts), timeout)


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("menus", args)
    german = zebe2e.Translations(args.root, "de")
    english_menu = ["Channel search", "Channel List"]

    # First start, in German: scan, save and watch; then the language page.
    with check.start(1) as player:
        check.first_run(player, german)
        open_main_menu(check, player.app, german.text("CHANNELS", "ChannelsBt"))
        press_entry(player.app, german.text("SETTINGS", "MainMenu"))
        if not settings_menu_reads(player.app, [german.text(t, "SettingView") for t in english_menu]):
            check.fail("the settings menu does not open in German")
        press_setting(player.app, german.text("OSD Language", "SettingView"))
        # Each language is named in itself on its page.
        press_setting(player.app, "English")
        if not settings_menu_reads(player.app, english_menu):
            check.screenshot("settings after English")
            check.fail("after \"English\" the settings menu does not read " + ", ".join(english_menu))
        check.screenshot("settings in English")
        check.log("the settings menu reads " + ", ".join(english_menu))

    # Killed; started again: English still.
    with check.start(2) as player:
        check.expect_get_started(player, zebe2e.Translations(args.root, "en"))
        open_main_menu(check, player.app, "CHANNELS")
        press_entry(player.app, "SETTINGS")
        if not settings_menu_reads(player.app, english_menu + ["OSD Language"]):
            check.screenshot("settings after the restart")
            check.fail("after the restart the settings menu is not in English")
        check.screenshot("settings after the restart")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
