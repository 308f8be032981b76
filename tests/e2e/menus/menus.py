#!/usr/bin/python3
"""The on-screen language chosen in the settings, as a newcomer chooses it, and kept after a kill.

Starts `scripts/run` with an empty home and LANG=de_DE.UTF-8, scans and gets started (in German),
opens the main menu from the strip beside the channel list, presses SETTINGS, "OSD Language" and
"English": the settings menu then reads "Channel search" and "Channel List". Kills the player,
starts it again: the get-started page and the settings menu are in English still.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402

def settings_menu_reads(app, texts, timeout=zebe2e.SHOW_WAIT_S):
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
        zebe2e.open_main_menu(check, player.app, german.text("CHANNELS", "ChannelsBt"))
        zebe2e.press_entry(player.app, german.text("SETTINGS", "MainMenu"))
        if not settings_menu_reads(player.app, [german.text(t, "SettingView") for t in english_menu]):
            check.fail("the settings menu does not open in German")
        zebe2e.press_setting(player.app, german.text("OSD Language", "SettingView"))
        # Each language is named in itself on its page.
        zebe2e.press_setting(player.app, "English")
        if not settings_menu_reads(player.app, english_menu):
            check.screenshot("settings after English")
            check.fail("after \"English\" the settings menu does not read " + ", ".join(english_menu))
        check.screenshot("settings in English")
        check.log("the settings menu reads " + ", ".join(english_menu))

    # Killed; started again: English still.
    with check.start(2) as player:
        check.expect_get_started(player, zebe2e.Translations(args.root, "en"))
        zebe2e.open_main_menu(check, player.app, "CHANNELS")
        zebe2e.press_entry(player.app, "SETTINGS")
        if not settings_menu_reads(player.app, english_menu + ["OSD Language"]):
            check.screenshot("settings after the restart")
            check.fail("after the restart the settings menu is not in English")
        check.screenshot("settings after the restart")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
