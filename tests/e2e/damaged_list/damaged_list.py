#!/usr/bin/python3
"""A user's custom list file damaged between two starts of the player.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration), as the newcomer check: the
first start scans the demo set, presses "Get started" and watches the first channel. Then
"CustomPlayList.json" is cut in half and the player started again: the get-started page comes
without a scan, the same channel plays within the usual time of the press, and the damaged file is
kept beside as "CustomPlayList.json.bad".

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/damaged_list/.
"""

import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import wait_for  # noqa: E402

LIST_FILE = "CustomPlayList.json"


def list_file(home):
    """The custom list file of the one list folder the first start saved."""
    found = glob.glob(os.path.join(home, ".local/share/**/ChannelList/*/" + LIST_FILE), recursive=True)
    return found[0] if len(found) == 1 else None


def cut_in_half(path):
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])
    return len(data)


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("damaged_list", args)
    texts = zebe2e.Translations(args.root, "de")

    with check.start(1, 300) as player:
        first = check.first_run(player, texts)
        # The list files are written with the save at "Get started".
        path = wait_for(lambda: list_file(check.home), 10)
    if path is None:
        check.fail(f"the first start left no single {LIST_FILE} below ChannelList")
    size = cut_in_half(path)
    check.log(f"{path}: cut from {size} to {size // 2} bytes")

    with check.start(2, 120) as player:
        second = check.expect_get_started(player, texts, "with the custom list cut the restart")
    if second != first:
        check.fail(f"with the custom list cut the restart plays {second!r}, the first start {first!r}")
    if not os.path.exists(path + ".bad"):
        check.fail(f"the cut list is not kept beside as {LIST_FILE}.bad")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
