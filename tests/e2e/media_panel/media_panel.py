#!/usr/bin/python3
"""A subtitle chosen in the media panel, as a user chooses it, shown over the picture and taken away.

Starts `scripts/run` with an empty home (in German), scans and gets started, closes the CA module's
unasked menu, then presses Right until the player names "Zeb HD" in its log. Moves the pointer to
the bottom edge, where the programme bar comes up, and rests it on MORE INFO until the media panel
opens; presses the panel's subtitle button over the accessibility bus and clicks the popup's "DE"
row (Qt keeps popups out of the accessibility tree: the rows are found on a screenshot). A
screenshot then shows the subtitle's white text over the lower part of the picture; INACTIVE
removes it.

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/media_panel/.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402

SERVICE = "Zeb HD"
# Subtitle text is full white; the demo pictures have none in the lower third of the window.
SHOWN_INK = 300
NO_INK = 20
SUBTITLE_WAIT_S = 5
BAR_HIDES_S = 10
# Two clicks on the picture this far apart are no double click (that would be full screen).
CLICK_GAP_S = 1.2
# Where the language popup opens: centred over its button, ending above the panel's top bar.
POPUP_HALF_WIDTH = 90
POPUP_REACH = 260
BAR_GAP = 46
POPUP_SETTLE_S = 0.7
INDICATOR_MAX = 24


def is_red(pixel):
    r, g, b = pixel
    return r > 150 and g < 70 and b < 90


def is_light(pixel):
    return min(pixel) > 150


def checked_indicator(shot):
    """The pixels of the red indicator: a small compact red blob (the picture behind may hold red
    lines, which are long)."""
    red = {(x, y) for y in range(shot.height) for x in range(shot.width) if is_red(shot.pixel(x, y))}
    while red:
        stack = [red.pop()]
        blob = []
        while stack:
            x, y = stack.pop()
            blob.append((x, y))
            for n in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if n in red:
                    red.remove(n)
                    stack.append(n)
        xs = [x for x, _ in blob]
        ys = [y for _, y in blob]
        if len(blob) >= 12 and max(xs) - min(xs) <= INDICATOR_MAX and max(ys) - min(ys) <= INDICATOR_MAX:
            return blob
    return None


def neighbour_row(check, button_box, direction):
    """The screen point of the language popup's radio indicator next to the checked one (direction
    1: the row below, -1: the row above). Qt keeps popups out of the accessibility tree, so it is
    found on a screenshot of the place the popup opens (centred over the button, ending above it):
    the checked indicator is the red one, an unchecked one a light ring in the same column."""
    bx, by, bw, _ = button_box
    left, top = bx + bw // 2 - POPUP_HALF_WIDTH, by - POPUP_REACH
    shot = check.screenshot("language popup", (left, top, 2 * POPUP_HALF_WIDTH, POPUP_REACH - BAR_GAP))
    blob = checked_indicator(shot)
    if blob is None:
        check.fail("no checked row in the language popup")
    xs = sorted(x for x, _ in blob)
    ys = sorted(y for _, y in blob)
    column, middle = xs[len(xs) // 2], ys[len(ys) // 2]
    radius = max(3, (ys[-1] - ys[0]) // 2)
    y = middle + direction * (radius + 2)
    while 0 <= y < shot.height and not is_light(shot.pixel(column, y)):
        y += direction
    if not 0 <= y < shot.height:
        check.fail(f"no row {'below' if direction > 0 else 'above'} the checked one in the language popup")
    return left + column, top + y + direction * radius


def choose_subtitle(check, app, box, more_info_text, direction):
    """Opens the panel, presses the subtitle button over the accessibility bus and clicks the popup's
    row next to the checked one; then closes the popup and the panel with clicks on the picture, as
    a user does to watch."""
    subtitle_button = zebe2e.open_media_panel(check, app, box, more_info_text)[0]
    zebe2e.do_action(subtitle_button, "the subtitle button")
    time.sleep(POPUP_SETTLE_S)
    row = neighbour_row(check, zebe2e.extents(subtitle_button), direction)
    check.log(f"clicking the popup's row at {row}")
    zebe2e.click(*row)
    time.sleep(POPUP_SETTLE_S)
    check.screenshot("row clicked")
    x, y, width, height = box
    for _ in range(2):
        zebe2e.click(x + width // 2, y + height // 3)
        time.sleep(CLICK_GAP_S)
    if zebe2e.panel_buttons(app, box):
        check.fail("the media panel stays after clicks on the picture")


def ink(box):
    """Full-white pixels in the lower third of the window."""
    x, y, width, height = box
    third = zebe2e.screenshot((x, y + height * 2 // 3, width, height - height * 2 // 3))
    rgb = third.rgb
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] == 255 and rgb[i + 1] == 255 and rgb[i + 2] == 255)


def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("media_panel", args)
    texts = zebe2e.Translations(args.root, "de")
    more_info_text = texts.text("MORE INFO", "ProgressView")

    with check.start(1, 300) as player:
        check.first_run(player, texts)
        zebe2e.zap_to(check, player, SERVICE)
        app = player.app
        box = zebe2e.window_box(app)
        check.log(f"window at {box}")
        # The bar that came up with the channel keys hides after 5 s.
        if not zebe2e.wait_for(lambda: ink(box) <= NO_INK, BAR_HIDES_S):
            check.screenshot("white before the subtitle")
            check.fail(f"{ink(box)} white pixels in the lower third before any subtitle")

        # "Zeb HD": INACTIVE (checked), "DE", "EN".
        choose_subtitle(check, app, box, more_info_text, 1)
        shown = zebe2e.wait_for(lambda: (lambda n: n if n >= SHOWN_INK else None)(ink(box)), SUBTITLE_WAIT_S)
        check.screenshot("subtitle")
        if not shown:
            check.fail(f"no subtitle over the picture within {SUBTITLE_WAIT_S} s ({ink(box)} white pixels)")
        check.log(f"subtitle shows: {shown} white pixels")

        # "DE" checked now: INACTIVE above it.
        choose_subtitle(check, app, box, more_info_text, -1)
        gone = zebe2e.wait_for(lambda: ink(box) <= NO_INK, SUBTITLE_WAIT_S)
        check.screenshot("no subtitle")
        if not gone:
            check.fail(f"the subtitle stays after INACTIVE ({ink(box)} white pixels)")
        check.log("INACTIVE removed the subtitle")
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
