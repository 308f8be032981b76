#!/usr/bin/python3
"""Operator messages from the stick, as a viewer meets them.

After the newcomer's first steps (channel search, "Get started", the first channel plays), the
virtual stick sends operator messages over its control socket:
- a normal message (kind 0) lights the message button in the window's top right corner; the
  button opens the list, whose first row is the message marked "[NEW]"; opening the row and
  pressing OK takes the mark away and puts the button away, the list's OK closes the list;
- then a forced message of kind 5 (with title, 50 % of the window, flashing, 10 s) shows within 1 s,
  its text as it was sent (tags are text), and matches a small golden of the popup; 10 s later
  it has closed itself and the store holds it as read.

ZEB_UPDATE_GOLDENS=1 writes the golden anew. --keep DIR (or ZEB_E2E_KEEP=DIR) keeps the
screenshots and the player's logs in DIR/operator_message/.
"""

import glob
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import find, find_all, press, wait_for  # noqa: E402

FORCED_TEXT = "Hello <b>viewer</b>"
NORMAL_TEXT = "Welcome"
SHOW_DEADLINE_S = 1.0
DISPLAY_S = 10
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "golden", "operator-message-popup.png")
GOLDEN_SIZE = (160, 90)
TOLERANCE = 40
OUTLIER_SHARE = 0.03
SLOT_SIZE = 556
STATUS_READ = 2
NOTIFY_BUTTON_SIZE = (130, 124)


def stick(control, line):
    """One line over the virtual stick's control socket; its answer."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(control)
        s.sendall(line.encode() + b"\n")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = s.recv(256)
            if not chunk:
                break
            answer += chunk
    return answer.decode().strip()


def store_slots(home):
    """(status, text) of the message store's ten slots, [] before the store exists."""
    found = glob.glob(os.path.join(home, ".local/share/**/ccamsg.bin"), recursive=True)
    if not found:
        return []
    with open(found[0], "rb") as f:
        data = f.read()
    slots = []
    for i in range(10):
        slot = data[i * SLOT_SIZE:(i + 1) * SLOT_SIZE]
        if len(slot) < SLOT_SIZE:
            break
        length = struct.unpack_from("<H", slot, 522)[0]
        slots.append((slot[8], slot[9:9 + min(length, 512)].decode("utf-8", "replace")))
    return slots


def window_of(node):
    """The top-level window (the main window or a popup of its own) an accessible lies in."""
    import pyatspi
    while node is not None:
        parent = node.parent
        if parent is None or parent.getRole() == pyatspi.ROLE_APPLICATION:
            return node
        node = parent
    return None


def scaled(shot, size):
    """The picture reduced to size by averaging boxes."""
    width, height = size
    out = bytearray()
    for y in range(height):
        y0, y1 = y * shot.height // height, max(y * shot.height // height + 1, (y + 1) * shot.height // height)
        for x in range(width):
            x0, x1 = x * shot.width // width, max(x * shot.width // width + 1, (x + 1) * shot.width // width)
            total = [0, 0, 0]
            for yy in range(y0, y1):
                row = yy * shot.width * 3
                for xx in range(x0, x1):
                    i = row + xx * 3
                    for c in range(3):
                        total[c] += shot.rgb[i + c]
            count = (y1 - y0) * (x1 - x0)
            out += bytes(t // count for t in total)
    return zebe2e.Shot(width, height, bytes(out))


def read_png(path):
    """An 8-bit RGB PNG as zebe2e's Shot writes it."""
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    pos, width, height, idat = 8, 0, 0, b""
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack_from(">II", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        if line[0] != 0:
            raise SystemExit(f"{path}: only unfiltered rows are read")
        rows.append(line[1:])
    return zebe2e.Shot(width, height, b"".join(rows))


def differs_from_golden(shot):
    """None when the popup matches the golden, else what differs."""
    small = scaled(shot, GOLDEN_SIZE)
    if os.environ.get("ZEB_UPDATE_GOLDENS") == "1":
        small.save_png(GOLDEN)
        return None
    golden = read_png(GOLDEN)
    outliers = sum(1 for i in range(0, len(small.rgb), 3)
                   if max(abs(small.rgb[i + c] - golden.rgb[i + c]) for c in range(3)) > TOLERANCE)
    share = outliers / (GOLDEN_SIZE[0] * GOLDEN_SIZE[1])
    return None if share <= OUTLIER_SHARE else f"{share:.1%} of the pixels differ by more than {TOLERANCE}"


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("operator_message", args)
    texts = zebe2e.Translations(args.root, "de")
    control = os.path.join(check.work, "vstick.sock")
    with check.start(1, 300, env={"VSTICK_CONTROL": control}) as player:
        app = player.app
        check.first_run(player, texts)
        import pyatspi
        frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME), 10)
        fx, fy, fw, fh = zebe2e.extents(frame)

        # The normal message first, so that it is the store's first: the button, the list, the row.
        answer = stick(control, f"operator-message 0 0 0 0 0 {NORMAL_TEXT}")
        if not answer.startswith("ok"):
            check.fail(f"the stick refused the message: {answer}")

        def corner_button():
            for button in find_all(app, pyatspi.ROLE_PUSH_BUTTON):
                x, y, w, h = zebe2e.extents(button)
                if (w, h) == NOTIFY_BUTTON_SIZE and x + w == fx + fw and y == fy:
                    return button
            return None

        button = wait_for(corner_button, 5)
        if button is None:
            check.fail("no message button in the window's top right corner")
        check.screenshot("message button", rect=(fx + fw - NOTIFY_BUTTON_SIZE[0], fy) + NOTIFY_BUTTON_SIZE)
        zebe2e.click_on(button)
        new_row = wait_for(lambda: find(app, "list item", f"1 [NEW]{NORMAL_TEXT}"), 5)
        if new_row is None:
            rows = [item.name for item in find_all(app, "list item")]
            check.fail(f"the list shows no row \"1 [NEW]{NORMAL_TEXT}\": {rows}")
        zebe2e.click_on(new_row)
        shown = wait_for(lambda: find(app, pyatspi.ROLE_LABEL, NORMAL_TEXT), 5)
        if shown is None:
            check.fail("the row opens no popup")
        check.screenshot("normal message")
        press(window_of(shown), "OK", 5)
        if wait_for(lambda: find(app, "list item", f"1 {NORMAL_TEXT}"), 5) is None:
            rows = [item.name for item in find_all(app, "list item")]
            check.fail(f"OK left the row marked: {rows}")
        if wait_for(lambda: corner_button() is None, 5) is not True:
            check.fail("the message button still shows with no new message left")
        list_window = window_of(wait_for(lambda: find(app, "list item", f"1 {NORMAL_TEXT}"), 5))
        press(list_window, "OK", 5)
        if wait_for(lambda: find(app, "list item") is None, 5) is not True:
            check.fail("the list's OK left the list up")
        check.log("the normal message: button, list, read")

        # The forced message.
        sent = time.monotonic()
        answer = stick(control, f"operator-message 5 {DISPLAY_S} 0 1 50 {FORCED_TEXT}")
        if not answer.startswith("ok"):
            check.fail(f"the stick refused the message: {answer}")

        looks = {"missed": sent}

        def popup_label():
            # A walk of the accessibility tree takes a good part of a second on a busy machine:
            # the popup came up after the start of the last look that missed it and before the end
            # of the one that found it. Too late is a look begun after the deadline that missed it.
            started = time.monotonic()
            found = find(app, pyatspi.ROLE_LABEL, FORCED_TEXT)
            if not found:
                looks["missed"] = started
            return found

        label = wait_for(popup_label, SHOW_DEADLINE_S + 5, poll=0.05)
        found_by = time.monotonic() - sent
        if label is None:
            check.fail(f"no popup with the text {FORCED_TEXT!r} within {SHOW_DEADLINE_S + 5} s")
        missed_at = looks["missed"] - sent
        if missed_at > SHOW_DEADLINE_S:
            check.fail(f"a look {missed_at:.2f} s after the stick sent the message found no popup")
        check.log(f"popup after {missed_at:.2f} to {found_by:.2f} s")
        popup = window_of(label)
        px, py, pw, ph = zebe2e.extents(popup)
        want = (fw // 2, fh // 2)
        if (pw, ph) != want or (px, py) != (fx + (fw - pw) // 2, fy + (fh - ph) // 2):
            check.fail(f"popup at {(px, py, pw, ph)}, not {want} centred over the window at {(fx, fy, fw, fh)}")
        # It blinks: a picture of the shown phase matches.
        detail = "no picture"
        for _ in range(10):
            detail = differs_from_golden(check.screenshot("popup", rect=(px, py, pw, ph)))
            if detail is None:
                break
            time.sleep(0.3)
        if detail is not None:
            check.fail(f"the popup does not match {GOLDEN}: {detail}")

        def forced_read():
            return (STATUS_READ, FORCED_TEXT) in store_slots(player.home)

        if not wait_for(forced_read, DISPLAY_S + 5 - (time.monotonic() - sent)):
            check.fail(f"the message is not read in the store {DISPLAY_S} s later: {store_slots(player.home)}")
        if find(app, pyatspi.ROLE_LABEL, FORCED_TEXT):
            check.fail("the popup is still up after its display time")
        check.log("the forced message closed itself and is read")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
