#!/usr/bin/python3
"""A newcomer's own channel order, made in the settings and kept after a kill.

Starts `scripts/run` with an empty home (in German), scans and gets started, opens the
main menu from the strip beside the channel list, presses SETTINGS and "Channel List", drags
"Zeb Drei" in the right column above "Zeb Eins" with the pointer (xdotool) and closes the page with
a click outside it. The CHANNELS panel's first row is then "Zeb Drei". Kills the player, starts it
again: the first row is "Zeb Drei" still.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402

MOVED = "Zeb Drei"
TARGET = "Zeb Eins"
# The columns' rows read "<LCN, four digits>   <name>".
ROW_GAP = "   "
# The panel's rows take this long to follow the page's close.
PANEL_WAIT_S = 10


def right_column_row(app, name):
    """The custom column's row of the service: of the two rows of that text, the right one."""
    rows = [row for row in zebe2e.find_all(app, "list item") if (row.name or "").endswith(ROW_GAP + name)]
    return max(rows, key=lambda row: zebe2e.extents(row)[0]) if len(rows) == 2 else None


def first_panel_row(check, app, channels_text):
    """The name on the channel list panel's top row: the highest shown row naming a demo service in
    the window's left third, where the panel opens."""
    zebe2e.open_channel_list(check, app, channels_text)
    x, _, width, _ = zebe2e.window_box(app)

    def top():
        rows = [row for row in zebe2e.find_all(app, "list item")
                if (row.name or "").strip() in check.services and zebe2e.extents(row)[0] < x + width // 3]
        return min(rows, key=lambda row: zebe2e.extents(row)[1]).name.strip() if rows else None

    name = zebe2e.wait_for(top, PANEL_WAIT_S)
    check.screenshot("channel list")
    return name


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("sorting", args)
    german = zebe2e.Translations(args.root, "de")
    channels_text = german.text("CHANNELS", "ChannelsBt")

    with check.start(1) as player:
        check.first_run(player, german)
        app = player.app
        zebe2e.open_main_menu(check, app, channels_text)
        zebe2e.press_entry(app, german.text("SETTINGS", "MainMenu"))
        zebe2e.press_setting(app, german.text("Channel List", "SettingView"))
        moved = zebe2e.wait_for(lambda: right_column_row(app, MOVED), 10)
        target = right_column_row(app, TARGET)
        if moved is None or target is None:
            check.screenshot("sorting page")
            check.fail(f"the right column does not show {MOVED!r} and {TARGET!r}")
        check.screenshot("sorting page")
        start = zebe2e.centre(moved)
        x, y, _, height = zebe2e.extents(target)
        # The upper part of the target row: the moved row goes before it.
        zebe2e.drag(start, (x + 20, y + height // 4), steps=20)
        time.sleep(0.5)
        check.screenshot("after the drag")
        first = right_column_row(app, MOVED)
        if first is None or zebe2e.extents(first)[1] >= zebe2e.extents(right_column_row(app, TARGET))[1]:
            check.fail(f"{MOVED!r} is not above {TARGET!r} in the right column after the drag")
        # A click outside the page, on the settings menu's free lower part, closes it.
        settings = zebe2e.find(app, "radio button", german.text("Channel List", "SettingView"))
        sx, _, _, _ = zebe2e.extents(settings)
        _, wy, _, wheight = zebe2e.window_box(app)
        zebe2e.click(sx + 10, wy + wheight - 20)
        if zebe2e.wait_for(lambda: right_column_row(app, MOVED) is None, 5) is False:
            check.fail("the sorting page stays after a click outside it")
        # The menus it opened from stay; a click on the picture beside them closes them.
        wx, wy, wwidth, wheight = zebe2e.window_box(app)
        zebe2e.click(wx + wwidth - 40, wy + wheight // 2)
        settings_entry = german.text("SETTINGS", "MainMenu")
        if zebe2e.wait_for(lambda: zebe2e.find(app, "check box", settings_entry) is None, 5) is False:
            check.fail("the main menu stays after a click on the picture")
        name = first_panel_row(check, app, channels_text)
        if name != MOVED:
            check.fail(f"the channel list's first row is {name!r}, not {MOVED!r}")
        check.log(f"the channel list starts with {name!r}")

    # Killed; started again: the order holds.
    with check.start(2) as player:
        check.expect_get_started(player, german)
        name = first_panel_row(check, player.app, channels_text)
        if name != MOVED:
            check.fail(f"after the restart the channel list's first row is {name!r}, not {MOVED!r}")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
