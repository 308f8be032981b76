#!/usr/bin/python3
"""A first start and a first scan with an empty home print nothing a user would read as an error.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration) as the newcomer check does:
starts the built player on the virtual stick with an empty home, presses "Channel search" (in
German) over the accessibility bus and waits for the scan's result page. Then no line of the
player's standard error may name QFSFileEngine or say "fail".
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import newcomer  # noqa: E402

# The first start has no list files yet; that report belongs to the list files' own rework and is
# the one line let through until then.
KNOWN_FIRST_START_LINES = {"open json file fail!"}
NOISE = re.compile(r"QFSFileEngine|fail", re.IGNORECASE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the project folder")
    parser.add_argument("--program", required=True, help="the built player")
    parser.add_argument("--stick", required=True, help="the virtual stick library")
    parser.add_argument("--demo-dir", required=True, help="the multiplexes the stick serves")
    parser.add_argument("--work", help="folder for the home and the logs (default: a temporary one)")
    args = parser.parse_args()

    work, home = newcomer.fresh_home(args.work, "quiet-start-")
    os.environ["LD_PRELOAD"] = args.stick
    os.environ["VSTICK_DIR"] = args.demo_dir
    ts_files = newcomer.german_sources(args.root)
    search_text = newcomer.translated(ts_files, "Channel search")
    start_text = newcomer.translated(ts_files, "Get started")
    err_path = os.path.join(work, "player.err")
    if os.path.exists(err_path):
        os.remove(err_path)

    player, _, app = newcomer.start_player(args.root, home, work, 1, 120, [args.program], err_path)
    try:
        newcomer.press(app, search_text, 60)
        # The result page's button takes a press once the scan has ended.
        if newcomer.wait_for(lambda: newcomer.showing_button(app, start_text, usable=True), 180, 0.5) is None:
            raise SystemExit("the scan's result page never showed")
        newcomer.log("the scan has ended")
        time.sleep(1)
    finally:
        player.kill()

    with open(err_path, "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines()
    noise = [line for line in lines if NOISE.search(line) and line.strip() not in KNOWN_FIRST_START_LINES]
    newcomer.log(f"{len(lines)} lines on standard error, {len(noise)} of them noise")
    if noise:
        raise SystemExit("standard error of a clean first start and scan:\n  " + "\n  ".join(noise[:40]))
    newcomer.log("passed")


if __name__ == "__main__":
    sys.exit(main())
