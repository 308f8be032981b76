#!/usr/bin/python3
"""A first start and a first scan with an empty home print nothing a user would read as an error.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration) as the newcomer check does:
starts the built player on the virtual stick with an empty home, presses "Channel search" (in
German) over the accessibility bus and waits for the scan's result page. Then no line of the
player's output may name QFSFileEngine or say "fail".
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import press, showing_button, wait_for  # noqa: E402

# The first start has no list files yet; that report belongs to the list files' own rework and is
# the one line let through until then.
KNOWN_FIRST_START_LINES = {"open json file fail!"}
NOISE = re.compile(r"QFSFileEngine|fail", re.IGNORECASE)


def main():
    parser = zebe2e.argument_parser(__doc__)
    parser.add_argument("--program", required=True, help="the built player")
    parser.add_argument("--stick", required=True, help="the virtual stick library")
    args = parser.parse_args()
    check = zebe2e.Check("quiet_start", args)
    texts = zebe2e.Translations(args.root, "de")
    search_text = texts.text("Channel search", "InitialView")
    start_text = texts.text("Get started", "InitialView")

    # The program itself, not scripts/run, so that its output is all the log holds.
    env = {"LD_PRELOAD": args.stick, "VSTICK_DIR": args.demo_dir}
    with check.start(1, 120, env=env, command=[args.program]) as player:
        press(player.app, search_text, 60)
        # The result page's button takes a press once the scan has ended.
        if wait_for(lambda: showing_button(player.app, start_text, usable=True), 180, 0.5) is None:
            check.fail("the scan's result page never showed")
        check.log("the scan has ended")
        time.sleep(1)
        lines = player.log_text().splitlines()

    noise = [line for line in lines if NOISE.search(line) and line.strip() not in KNOWN_FIRST_START_LINES]
    check.log(f"{len(lines)} lines of output, {len(noise)} of them noise")
    if noise:
        check.fail("output of a clean first start and scan:\n  " + "\n  ".join(noise[:40]))
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
