#!/usr/bin/python3
"""A newcomer's first two starts of the player, as a user would make them.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration): starts `scripts/run` with an
empty home, presses "Channel search" and "Get started" (in German) over the accessibility bus,
closes the menu the CA module opens unasked for the first channel, then checks that the channel the
player names in its log plays: its six colour bars on the screen against ffmpeg's first frame of
that service, and sound in the last second of the audio capture.
Then it kills the player, starts it again, and expects the get-started page without a scan.

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/newcomer/.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import press, showing_button, wait_for  # noqa: E402

# How long the restart waits for a module menu after "Get started".
RESTART_MENU_GRACE_S = 3


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("newcomer", args)
    texts = zebe2e.Translations(args.root, "de")
    search_text = texts.text("Channel search", "InitialView")
    start_text = texts.text("Get started", "InitialView")

    # First start: welcome page, scan, save and watch (the CA module's menu closed first).
    with check.start(1, 300) as player:
        press(player.app, search_text, 60)
        press(player.app, start_text, 180)
        zebe2e.close_module_menu(player.app, texts)
        first = check.expect_playing(player)

    # Second start after a kill: the list in use loads, no scan.
    with check.start(2, 120) as player:
        app = player.app
        # The loading page shows neither button: wait for the page that follows it.
        page = wait_for(lambda: (showing_button(app, start_text) and "start") or
                        (showing_button(app, search_text) and "search"), 30, poll=0.5)
        if page != "start":
            check.fail("the restart offers a scan instead of the get-started page" if page else
                       "the restart shows neither the get-started nor the welcome page within 30 s")
        press(app, start_text, 30)
        # The list in use plays behind the get-started page, so the module's menu mostly comes while
        # that page keeps the screen and stays hidden; one that comes after it is closed.
        zebe2e.close_module_menu(app, texts, RESTART_MENU_GRACE_S, required=False)
        second = check.expect_playing(player)
    if second != first:
        check.fail(f"the restart plays {second!r}, the first start {first!r}")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
