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


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("newcomer", args)
    texts = zebe2e.Translations(args.root, "de")

    # First start: welcome page, scan, save and watch (the CA module's menu closed first).
    with check.start(1, 300) as player:
        first = check.first_run(player, texts)

    # Second start after a kill: the list in use loads, no scan.
    with check.start(2, 120) as player:
        second = check.expect_get_started(player, texts)
    if second != first:
        check.fail(f"the restart plays {second!r}, the first start {first!r}")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
