#!/usr/bin/python3
"""A user meets the CA module's menu and answers its PIN question.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration): starts `scripts/run` with an
empty home, presses "Channel search" and "Get started" (in German) over the accessibility bus. The
demo's CA module (tools/tsgen/stick.ini.in) opens its menu unasked after the first CA PMT of "Zeb
Eins": within 2 s the CI dialog shows "Main menu", "Smart card" and two rows, like a small golden.
"Menu CP Setup" leads to the list page, its row to "Enter PIN", whose input is password text and
shows four dots for "1234". Return sends the answer: the stick's record (`ci-record mmi` on its
control socket) holds answ 01 31 32 33 34, the module closes its menu and the dialog goes within
1 s. "1234" is in neither the player's output nor its trace.

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/ci_menu_user/.
ZEB_UPDATE_GOLDENS=1 writes the golden anew.
"""

import os
import struct
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import (click_on, extents, find, find_all, key, press, stick_command, type_text, wait_for,  # noqa: E402
                    window_of)

PIN = "1234"
# answ with answ_id 1 and the PIN, as the module's record shows it.
ANSWER = "9f 88 08 05 01 31 32 33 34"
MENU_DEADLINE_S = 2.0
CLOSE_DEADLINE_S = 1.0
CLOSE_WAIT_S = 5.0
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "golden", "ci-menu.png")
# The golden is the dialog at half size; a pixel may differ this much in a channel, this share of
# pixels more.
GOLDEN_SCALE = 2
GOLDEN_TOLERANCE = 24
GOLDEN_OUTLIERS = 0.01


# --- the virtual stick's control socket ------------------------------------------------------------

def ca_pmts(control):
    """The CA PMTs the stick has received, from its state line."""
    try:
        state = stick_command(control, "state")
    except OSError:
        return 0
    for word in state.split():
        if word.startswith("capmts="):
            return int(word[7:])
    return 0


# --- pictures ---------------------------------------------------------------------------------------

def halved(shot):
    """The picture at half size, each pixel the mean of four."""
    width, height = shot.width // GOLDEN_SCALE, shot.height // GOLDEN_SCALE
    out = bytearray(width * height * 3)
    for y in range(height):
        for x in range(width):
            for c in range(3):
                total = sum(shot.pixel(x * 2 + dx, y * 2 + dy)[c] for dx in (0, 1) for dy in (0, 1))
                out[(y * width + x) * 3 + c] = total // 4
    return zebe2e.Shot(width, height, bytes(out))


def read_png(path):
    """A PNG as Shot.png writes it (8-bit RGB, no row filters)."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack_from(">II", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rgb = b"".join(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)] for row in range(height))
    return zebe2e.Shot(width, height, rgb)


def compare_with_golden(check, shot):
    small = halved(shot)
    if os.environ.get("ZEB_UPDATE_GOLDENS") == "1":
        small.save_png(GOLDEN)
        check.log(f"wrote {GOLDEN}")
        return
    golden = read_png(GOLDEN)
    if (golden.width, golden.height) != (small.width, small.height):
        check.fail(f"the dialog is {shot.width}x{shot.height}, the golden {golden.width * 2}x{golden.height * 2}")
    outliers = sum(1 for i in range(0, len(small.rgb), 3)
                   if max(abs(small.rgb[i + c] - golden.rgb[i + c]) for c in range(3)) > GOLDEN_TOLERANCE)
    share = outliers / (small.width * small.height)
    if share > GOLDEN_OUTLIERS:
        check.fail(f"the CI menu differs from its golden in {share:.1%} of its pixels")
    check.log(f"CI menu like its golden ({share:.2%} of the pixels differ)")


def dots(shot):
    """The round marks on a password line: spots of another colour than the line's own, neither
    touching its edge (the frame) nor tall and thin (the text cursor)."""
    background = max(set(shot.rgb[i:i + 3] for i in range(0, len(shot.rgb), 3)),
                     key=lambda colour: shot.rgb.count(colour))
    marked = [[max(abs(a - b) for a, b in zip(shot.pixel(x, y), background)) > 60 for x in range(shot.width)]
              for y in range(shot.height)]
    seen = [[False] * shot.width for _ in range(shot.height)]
    spots = 0
    for y0 in range(shot.height):
        for x0 in range(shot.width):
            if not marked[y0][x0] or seen[y0][x0]:
                continue
            stack, cells = [(x0, y0)], []
            seen[y0][x0] = True
            while stack:
                x, y = stack.pop()
                cells.append((x, y))
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < shot.width and 0 <= ny < shot.height and marked[ny][nx] and not seen[ny][nx]:
                        seen[ny][nx] = True
                        stack.append((nx, ny))
            xs, ys = [c[0] for c in cells], [c[1] for c in cells]
            width, height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
            at_edge = min(xs) == 0 or min(ys) == 0 or max(xs) == shot.width - 1 or max(ys) == shot.height - 1
            if at_edge or len(cells) < 4 or height >= 3 * width:
                continue
            spots += 1
    return spots


# --- the check --------------------------------------------------------------------------------------

def label(app, text):
    return find(app, "label", text)


def up(window):
    """Whether a window is on the screen; one question to its accessible, no walk of the tree."""
    import pyatspi
    try:
        return window.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # a window gone with its accessible
        return False


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("ci_menu_user", args)
    texts = zebe2e.Translations(args.root, "de")

    # The stick's control socket in the check's own folder: under the demo folder it is the socket of
    # whichever player started there last, another check's on a shared tree, gone when that one ends.
    control = os.path.join(check.work, "vstick.sock")
    with check.start(1, 300, env={"VSTICK_CONTROL": control}) as player:
        app = player.app
        press(app, texts.text("Channel search", "InitialView"), 60)
        press(app, texts.text("Get started", "InitialView"), 180)

        # The module opens its menu unasked once the first CA PMT of "Zeb Eins" has reached it.
        if not wait_for(lambda: ca_pmts(control) >= 1, 60, poll=0.1):
            check.fail("no CA PMT reached the stick within 60 s of \"Get started\"")
        seen_pmt = time.monotonic()
        title = wait_for(lambda: label(app, zebe2e.MODULE_MENU_TITLE), 10, poll=0.1)
        took = time.monotonic() - seen_pmt
        if title is None:
            check.fail("the CA module's menu did not open")
        rows = wait_for(lambda: (lambda r: r if len(r) == 2 else None)(find_all(app, "list item")), 5, poll=0.1)
        if took > MENU_DEADLINE_S:
            check.fail(f"the CA module's menu opened {took:.1f} s after its CA PMT")
        if label(app, "Smart card") is None or not rows:
            check.fail("the menu lacks its subtitle \"Smart card\" or its two rows")
        names = [row.name for row in rows]
        if names != ["Menu CP Setup", "Status"]:
            check.fail(f"the menu's rows are {names}")
        check.log(f"the CA module's menu opened {took:.1f} s after its CA PMT: {names}")
        dialog = window_of(title)
        time.sleep(0.5)  # the dialog's first paint
        compare_with_golden(check, check.screenshot("CI menu", extents(dialog)))

        # A row leads to the list page, its row to the PIN question.
        click_on(rows[0])
        if wait_for(lambda: find(app, "list item", "Card inserted"), 5, poll=0.1) is None:
            check.fail("\"Menu CP Setup\" did not lead to the list page")
        click_on(find(app, "list item", "Card inserted"))
        if wait_for(lambda: label(app, "Enter PIN"), 5, poll=0.1) is None:
            check.fail("the list page did not lead to \"Enter PIN\"")
        line = wait_for(lambda: find(app, "password text"), 5, poll=0.1)
        if line is None:
            check.fail("the PIN question's input is no password text")
        box = window_of(line)
        click_on(line)
        type_text(PIN)
        time.sleep(0.5)
        shown = dots(check.screenshot("PIN typed", extents(line)))
        if shown != len(PIN):
            check.fail(f"the PIN input shows {shown} dots for {PIN!r}")
        check.log(f"the PIN input shows {shown} dots")

        # Return answers; the module closes its menu and the dialog goes.
        key("Return")
        record = wait_for(lambda: ANSWER in stick_command(control, "ci-record mmi"), 5, poll=0.05)
        answered = time.monotonic()
        if not record:
            check.fail(f"the module's record lacks answ 01 31 32 33 34: {stick_command(control, 'ci-record mmi')}")
        # Judged by the last look that still found a dialog up: a busy accessibility bus may take a
        # while to answer the look that finds both gone.
        last_seen = answered
        while time.monotonic() - answered < CLOSE_WAIT_S:
            looked = time.monotonic()
            if not (up(dialog) or up(box)):
                break
            last_seen = looked
            time.sleep(0.05)
        closed_after = last_seen - answered
        if up(dialog) or up(box) or closed_after > CLOSE_DEADLINE_S:
            check.fail(f"the CI dialog was still there {closed_after:.1f} s after the module's close")
        if label(app, "Status") is not None or label(app, "Enter PIN") is not None:
            check.fail("the list page or the PIN question is still shown after the module's close")
        check.log(f"the module got the answer; its dialog went {closed_after:.2f} s later")
        check.screenshot("after the answer")

        for what, text in (("output", player.log_text()), ("trace", player.trace_text())):
            if PIN in text:
                check.fail(f"the PIN {PIN!r} is in the player's {what}")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
