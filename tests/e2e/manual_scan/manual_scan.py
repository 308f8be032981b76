#!/usr/bin/python3
"""A manual channel search on one frequency after the newcomer's first scan, as a user makes it.

Starts `scripts/run` with an empty home (in German), scans and gets started, opens the main menu,
SETTINGS, "Channel search", "Manual", picks channel 21 (474 MHz), waits for the strength bar and
presses "Search": within SCAN_DEADLINE_S the result page counts the TV and radio services the demo
set sends on 474 MHz that the player lists. The page closes by itself and the first of those
services plays: its colour bars and sound as the newcomer check measures them.
"""

import configparser
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402

CHANNEL = "21"
FREQUENCY_KHZ = 474000
SCAN_DEADLINE_S = 10
# The page closes 5 s after a search that found something.
PAGE_CLOSE_S = 15
COUNT_SOURCE = " %n services found"


def services_on(description, frequency):
    """(TV names, radio names) of the demo set on a frequency, in the description's order, without
    the services whose name holds "Internet": the player keeps those out of its lists."""
    parser = configparser.ConfigParser(interpolation=None, inline_comment_prefixes=None, strict=False)
    with open(description, encoding="utf-8") as f:
        parser.read_file(f)
    muxes = {section[4:].strip() for section in parser.sections()
             if section.startswith("mux ") and int(parser[section]["frequency"]) == frequency}
    tv, radio = [], []
    for section in parser.sections():
        entry = parser[section]
        if section.startswith("service ") and entry["mux"].strip() in muxes and "Internet" not in entry["name"]:
            (tv if "video" in entry else radio).append(entry["name"].strip())
    return tv, radio


def pick_channel(app, channel):
    """Types the channel into the page's first combo box, as a hand does (its popup is not on the
    accessibility bus)."""
    import pyatspi
    combo = zebe2e.wait_for(lambda: zebe2e.find(app, pyatspi.ROLE_COMBO_BOX, usable=True), 10, poll=0.5)
    if combo is None:
        raise SystemExit("the manual page shows no channel field")
    zebe2e.click_on(combo)
    zebe2e.key("ctrl+a")
    zebe2e.type_text(channel)
    zebe2e.log(f"typed channel {channel}")


def strength(app):
    """The value of the page's first bar (the strength), 0 while none shows."""
    import pyatspi
    bar = zebe2e.find(app, pyatspi.ROLE_PROGRESS_BAR)
    return bar.queryValue().currentValue if bar is not None else 0


# What the last look at the result page saw from its TV caption on, for the failure's message.
seen = []


def counts_shown(app, texts, tv, radio):
    """Whether the result page reads the TV count after its caption, and the radio count after
    its own."""
    labels = [(node.name or "").strip() for node in zebe2e.find_all(app, "label")]
    result = texts.text("DTV Channel:", "ManualSearchView")
    if result in labels:
        seen[:] = labels[labels.index(result):]
    for caption, count in (("DTV Channel:", tv), ("Radio Channel:", radio)):
        caption = texts.text(caption, "ManualSearchView")
        if caption not in labels[:-1]:
            return False
        if labels[labels.index(caption) + 1] not in texts.counted(COUNT_SOURCE, count, "ManualSearchView"):
            return False
    return True


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("manual_scan", args)
    texts = zebe2e.Translations(args.root, "de")
    tv, radio = services_on(os.path.join(args.root, "tools/tsgen/networks/demo.ini"), FREQUENCY_KHZ)
    check.log(f"{FREQUENCY_KHZ} kHz sends TV {tv}, radio {radio}")

    with check.start(1) as player:
        check.first_run(player, texts)
        app = player.app
        zebe2e.open_main_menu(check, app, texts.text("CHANNELS", "ChannelsBt"))
        zebe2e.press_entry(app, texts.text("SETTINGS", "MainMenu"))
        zebe2e.press_setting(app, texts.text("Channel search", "SettingView"))
        zebe2e.press_setting(app, texts.text("Manual", "SearchChannelView"))
        pick_channel(app, CHANNEL)
        if not zebe2e.wait_for(lambda: strength(app) > 0, 30, poll=0.5):
            check.screenshot("no strength")
            check.fail(f"channel {CHANNEL} shows no strength within 30 s")
        check.screenshot("manual page tuned")
        since = player.mark()
        zebe2e.press(app, texts.text("Search", "ManualSearchView"), 10)
        if not zebe2e.wait_for(lambda: counts_shown(app, texts, len(tv), len(radio)), SCAN_DEADLINE_S, poll=0.25):
            check.screenshot("no counts")
            check.fail(f"the result page does not count {len(tv)} TV and {len(radio)} radio services within "
                       f"{SCAN_DEADLINE_S} s; it shows {seen}")
        check.screenshot("result page")
        check.log(f"the result page counts {len(tv)} TV and {len(radio)} radio services")
        if not zebe2e.wait_for(lambda: not counts_shown(app, texts, len(tv), len(radio)), PAGE_CLOSE_S, poll=0.5):
            check.fail(f"the result page stays longer than {PAGE_CLOSE_S} s")
        playing = check.expect_playing(player, since)
        if playing != tv[0]:
            check.fail(f"after the search {playing!r} plays, not {tv[0]!r}, the first service on {FREQUENCY_KHZ} kHz")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
