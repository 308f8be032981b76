"""What a check of the whole running program needs, in one place.

The player starts through `scripts/run` (which builds first and serves the demo set on the virtual
stick) with an empty home, inside `xvfb-run dbus-run-session`; a check finds and presses its
controls over the accessibility bus, types keys and moves the pointer with xdotool, waits for lines
in the player's output or trace, takes screenshots, compares the picture's colour bars with
ffmpeg's first frame of the service and measures the audio capture.

How a check uses it
-------------------
A check is a script in a folder of its own under tests/e2e/ (`tests/e2e/<name>/<name>.py`),
registered in tests/e2e/CMakeLists.txt like e2e.newcomer: the same `xvfb-run ... dbus-run-session
--` wrapper, `--root`, `--demo-dir` and `--work` arguments and the ZEB_VARIANT environment. It puts
tests/e2e on its import path and works through one `Check`:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
    import zebe2e

    def main():
        args = zebe2e.argument_parser(__doc__).parse_args()
        check = zebe2e.Check("mycheck", args)
        texts = zebe2e.Translations(args.root, "de")
        with check.start(1) as player:                      # the empty home's first start:
            check.first_run(player, texts)                  # scan, "Get started", the first service's
                                                            # picture and sound (check.expect_playing)
            since = player.mark()
            zebe2e.key("Right")
            player.wait_for_line("chanage to channel: ", 10, since=since)
            shot = check.screenshot("next channel", rect=(0, 0, 400, 300))
        with check.start(2, env={"LANG": "en_US.UTF-8"}) as player:   # same home, started again
            check.expect_get_started(player, zebe2e.Translations(args.root, "en"))
        check.log("passed")

A failure is a `check.fail(message)` (or any SystemExit with a message): the exit code is 1 and the
message goes to stderr. Leaving `with check.start(...)` kills the player; when it is left through an
exception, a last screenshot is taken first.

Keeping what a run saw: `--keep DIR`, or ZEB_E2E_KEEP=DIR in the environment (ctest passes it on:
`ZEB_E2E_KEEP=/tmp/look ctest --test-dir build -R e2e.newcomer`), keeps in DIR/<check>/ every
screenshot the check takes as a numbered PNG ("03-start-1-picture.png"), one more when a start
fails, and each start's output ("player-1.log") and trace ("trace-1.log"). DIR/<check>/ is emptied
when the check begins; a relative DIR is taken from the check's working folder.

Needs Debian's python3-pyatspi and at-spi2-core, xdotool, ImageMagick's `import` and ffmpeg.
"""

import argparse
import cmath
import configparser
import glob
import math
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ElementTree
import zlib

BAR_TOLERANCE = 24
MIN_RMS_DBFS = -30.0
PLAY_DEADLINE_S = 10.0
# The line the player writes when a service starts to play.
PLAYING_MARKER = "chanage to channel: "
KEEP_VARIABLE = "ZEB_E2E_KEEP"

_name = "e2e"


def log(message):
    print(f"{_name}: {message}", flush=True)


def wait_for(what, timeout, poll=0.25):
    """what()'s first true value within timeout seconds, else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() >= end:
            return value
        time.sleep(poll)


def argument_parser(description):
    """The arguments every check takes; a check may add its own."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="the project folder holding scripts/run")
    parser.add_argument("--demo-dir", required=True, help="the demo set scripts/run serves")
    parser.add_argument("--work", help="folder for the home, logs and captures (default: a temporary one)")
    parser.add_argument("--keep", default=os.environ.get(KEEP_VARIABLE) or None, metavar="DIR",
                        help=f"keep the screenshots and the player's logs in DIR/<check>/ (or set {KEEP_VARIABLE})")
    return parser


# --- texts ---------------------------------------------------------------------------------------

class Translations:
    """One language's texts from every translation source under resources/translations: each
    "<name>_<language>.ts" in the folder or any folder below it."""

    def __init__(self, root, language):
        folder = os.path.join(root, "resources/translations")
        self.files = sorted(glob.glob(os.path.join(folder, "**", f"*_{language}.ts"), recursive=True))
        if not self.files:
            raise SystemExit(f"no *_{language}.ts under {folder}")
        self._messages = []
        self._counts = []
        for path in self.files:
            for ctx in ElementTree.parse(path).getroot().iter("context"):
                name = ctx.findtext("name")
                for message in ctx.iter("message"):
                    source = (message.findtext("source") or "").strip()
                    forms = [(form.text or "").strip() for form in message.iter("numerusform")]
                    text = (message.findtext("translation") or "").strip()
                    if source and any(forms):
                        self._counts.append((name, source, forms))
                    elif source and text:
                        self._messages.append((name, source, text))

    def text(self, source, context=None):
        """The translation of a source text as a control shows it (blanks around cut): the given
        context's, else the first one found."""
        found = None
        for name, message_source, text in self._messages:
            if message_source == source and (found is None or name == context):
                found = text
        if found is None:
            raise SystemExit(f"no translation of {source!r} in {', '.join(self.files)}")
        return found

    def counted(self, source, count, context=None):
        """The texts a count may read as in a message with plural forms ("%n services found"): each
        form with the number put in, blanks around cut. The given context's, else the first found."""
        found = None
        for name, message_source, forms in self._counts:
            if message_source == source.strip() and (found is None or name == context):
                found = forms
        if found is None:
            raise SystemExit(f"no plural translation of {source!r} in {', '.join(self.files)}")
        return {form.replace("%n", str(count)).strip() for form in found if form}


def demo_services(description):
    """Service name -> (multiplex file, service id) of the TV services of a demo set description."""
    parser = configparser.ConfigParser(interpolation=None, inline_comment_prefixes=None, strict=False)
    with open(description, encoding="utf-8") as f:
        parser.read_file(f)
    files = {}
    for section in parser.sections():
        if section.startswith("mux "):
            files[section[4:].strip()] = parser[section]["file"].strip()
    services = {}
    for section in parser.sections():
        if section.startswith("service "):
            entry = parser[section]
            if "video" not in entry:
                continue
            services[entry["name"].strip()] = (files[entry["mux"].strip()], int(section[8:].strip(), 0))
    return services


# --- the player ----------------------------------------------------------------------------------

class Player:
    """One start of the player through scripts/run (or `command`, e.g. the built program itself),
    its output in log_path. env: variables to set over the defaults (None removes one)."""

    def __init__(self, root, home, log_path, capture_dir, env=None, on_end=None, command=None):
        self.home = home
        self.log_path = log_path
        self.capture_dir = capture_dir
        self.app = None
        self._on_end = on_end
        full = dict(os.environ)
        for key in list(full):
            if key.startswith("XDG_"):
                del full[key]
        full.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "de_DE.UTF-8",
            "LC_ALL": "",
            "ZEB_REACHABILITY_HOST": "127.0.0.1",
            # The update check stays on this machine: a closed port unless the check serves one.
            "ZEB_UPDATE_SERVER": "http://127.0.0.1:9/",
            "ZEB_AUDIO_OUTPUT": f"capture:{capture_dir}",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        full.pop("QT_QPA_PLATFORM", None)
        # The single-instance guard is a lock in the user's runtime folder: each home has its own,
        # so that a player of another test on this machine does not turn this one away.
        full["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
        os.makedirs(full["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        for key, value in (env or {}).items():
            if value is None:
                full.pop(key, None)
            else:
                full[key] = value
        # A fresh log per start: a rerun in the same work folder must not read the last run's lines.
        self.out = open(log_path, "wb")
        # scripts/run ends in exec: this process becomes the player.
        self.process = subprocess.Popen(command or [os.path.join(root, "scripts/run")], env=full, stdout=self.out,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def program_started(self):
        """Whether scripts/run has started the program itself (it builds first). Qt joins the
        accessibility bus only when it is started before the bus, so nothing here touches that bus
        until then."""
        found = subprocess.run(["pgrep", "-s", str(self.process.pid), "-f", "Contents/MacOS/ZebPlayer"],
                               capture_output=True)
        return found.returncode == 0

    def log_text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def trace_path(self):
        """The trace file in the player's data folder, None before the player made it."""
        found = glob.glob(os.path.join(self.home, ".local/share/**/trace.log"), recursive=True)
        return found[0] if found else None

    def trace_text(self):
        path = self.trace_path()
        if path is None:
            return ""
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def mark(self, trace=False):
        """Where the output (or the trace) ends now: `since` for a later wait_for_line."""
        return len(self.trace_text() if trace else self.log_text())

    def line(self, pattern, since=0, trace=False):
        """The first line after `since` holding pattern (a text, or a compiled regular expression)."""
        text = (self.trace_text() if trace else self.log_text())[since:]
        for line in text.splitlines():
            if (pattern.search(line) if isinstance(pattern, re.Pattern) else pattern in line):
                return line
        return None

    def wait_for_line(self, pattern, timeout, since=0, trace=False):
        return wait_for(lambda: self.line(pattern, since, trace), timeout, poll=0.25)

    def playing_service(self, services, since=0):
        """The service of `services` the player last named as the one it plays after `since`."""
        for line in self.log_text()[since:].splitlines():
            if PLAYING_MARKER in line:
                named = line.split(PLAYING_MARKER, 1)[1]
                matches = [name for name in services if name in named]
                if matches:
                    return max(matches, key=len)
        return None

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        if not self.out.closed:
            self.out.close()
            if self._on_end:
                self._on_end(self)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            # Tells a player that died apart from one that still ran when the check gave up.
            status = "was still running" if self.alive() else f"had ended with status {self.process.returncode}"
            log(f"the check failed while the player {status}")
        if kind is not None and self._on_end and self.alive():
            self._on_end(self, failed=True)
        self.kill()
        return False


# --- the virtual stick's control socket ----------------------------------------------------------

def stick_command(control, line, timeout=5):
    """One line to the virtual stick's control socket at path `control`; its answer. OSError while
    nothing listens there."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(timeout)
        s.connect(control)
        s.sendall(line.encode() + b"\n")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = s.recv(4096)
            if not chunk:
                break
            answer += chunk
    return answer.decode().strip()


# --- the accessibility bus -----------------------------------------------------------------------

def accessible_app():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and "zebplayer" in app.name.lower():
            return app
    return None


def _role_matches(node, role):
    return node.getRoleName() == role if isinstance(role, str) else node.getRole() == role


def _shown(app, role, name, usable, first):
    """Shown accessibles of that role and name; a hidden one hides what it holds."""
    import pyatspi
    found = []

    def visit(node, depth):
        if node is None or depth > 40:
            return False
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                return False
            if _role_matches(node, role) and (name is None or (node.name or "").strip() == name):
                if not usable or states.contains(pyatspi.STATE_SENSITIVE):
                    found.append(node)
                    return first
                return False
            for i in range(node.childCount):
                if visit(node.getChildAtIndex(i), depth + 1):
                    return True
        except Exception:  # a widget that went away while we walked
            return False
        return False

    for i in range(app.childCount):
        if visit(app.getChildAtIndex(i), 0):
            break
    return found


def find(app, role, name=None, usable=False):
    """The first shown accessible of a role (pyatspi.ROLE_..., or its name as getRoleName() gives
    it, e.g. "list item") and name (None: any); with usable, only while it takes input."""
    found = _shown(app, role, name, usable, first=True)
    return found[0] if found else None


def find_all(app, role, name=None):
    """Every shown accessible of a role and name, in the order of the tree."""
    return _shown(app, role, name, usable=False, first=False)


def showing_button(app, name, usable=False):
    """The shown push button of that name; with usable, only while it takes a press."""
    import pyatspi
    return find(app, pyatspi.ROLE_PUSH_BUTTON, name, usable)


def press(app, name, timeout, role=None):
    """Presses the named control (a push button unless role says otherwise) through its action
    once it shows and takes a press."""
    import pyatspi
    role = pyatspi.ROLE_PUSH_BUTTON if role is None else role
    # A disabled button ignores the press: the get-started button waits for the tuner's lock.
    control = wait_for(lambda: find(app, role, name, usable=True), timeout, poll=0.5)
    if control is None:
        raise SystemExit(f"no usable button {name!r} showed within {timeout} s")
    action = control.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            break
    else:
        action.doAction(0)
    log(f"pressed {name!r}")


def window_of(node):
    """The top-level window of the application that holds an accessible."""
    import pyatspi
    while node is not None:
        parent = node.parent
        if parent is None or parent.getRole() == pyatspi.ROLE_APPLICATION:
            return node
        node = parent
    return None


# The demo's CA module opens its menu unasked after the first CA PMT of "Zeb Eins", as a module
# does for a locked channel (tools/tsgen/stick.ini.in); this title is its first page's.
MODULE_MENU_TITLE = "Main menu"


# How long a restart waits for the module's menu after "Get started".
RESTART_MENU_GRACE_S = 3


def close_module_menu(app, texts, timeout=30, required=True, on_shown=None):
    """Waits for the demo's CA module's unasked menu and closes it with its OK, as a user does before
    watching. Not `required`: a menu that does not come within timeout is no failure (False).
    on_shown(title) is called with the menu's title label before OK, for a check that looks at it."""
    title = wait_for(lambda: find(app, "label", MODULE_MENU_TITLE), timeout, poll=0.25)
    if title is None:
        if not required:
            return False
        raise SystemExit(f"the CA module's menu {MODULE_MENU_TITLE!r} did not open within {timeout} s")
    if on_shown:
        on_shown(title)
    press(app, texts.text("OK", "MenuListView"), 10)
    if wait_for(lambda: find(app, "label", MODULE_MENU_TITLE) is None, 5, poll=0.25) is False:
        raise SystemExit("the CA module's menu stayed after OK")
    return True


def window_box(app):
    """(x, y, width, height) of the player's window on the screen."""
    import pyatspi
    frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME), 10)
    if frame is None:
        raise SystemExit("the player shows no window")
    return extents(frame)


def extents(node):
    """(x, y, width, height) of an accessible on the screen."""
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


# --- keys and the pointer (xdotool, into the window that has the focus) --------------------------

def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def key(*names):
    """Presses keys in turn, by X key name ("Right", "Return", "ctrl+f")."""
    xdotool("key", "--delay", 100, *names)


def type_text(text):
    xdotool("type", "--delay", 50, "--", text)


def move(x, y):
    xdotool("mousemove", "--sync", x, y)


def click(x, y, button=1):
    move(x, y)
    xdotool("click", button)


def click_on(node, button=1):
    """Clicks the middle of an accessible, for controls that have no action to do."""
    click(*centre(node), button=button)


def drag(start, end, steps=10, pause=0.05):
    """Drags with the left button from one (x, y) to another in steps, as a hand would."""
    move(*start)
    xdotool("mousedown", 1)
    for step in range(1, steps + 1):
        time.sleep(pause)
        move(start[0] + (end[0] - start[0]) * step // steps, start[1] + (end[1] - start[1]) * step // steps)
    time.sleep(pause)
    xdotool("mouseup", 1)


# --- the window's controls, as a user reaches them ---------------------------------------------

# The pointer rests this long on a control that opens on hover (the CHANNELS tab, MORE INFO; they
# open after 500 ms).
HOVER_S = 1.0
# How long a control or a view may take to show on a loaded machine; reached only when it never comes.
SHOW_WAIT_S = 30
# How long the pointer rests in the left zone before it moves again, and by how much.
ZONE_NUDGE_S = 3
ZONE_NUDGE_PX = 10
# Inside the bottom zone (more than 200 pixels from either side), away from the bar's buttons.
BOTTOM_ZONE_X = 260


def open_channel_list(check, app, channels_text):
    """The CHANNELS tab from the left hover zone, then the pointer resting on it: the channel list
    and the strip beside it open."""
    x, y, width, height = window_box(app)
    check.log(f"window at {x},{y}, {height} high")
    # The left zone (above the tab's place) brings up the tab. One move is one event; a hand that
    # sees nothing come moves again (the log says when it had to).
    end = time.monotonic() + SHOW_WAIT_S
    moves = 0
    while True:
        move(x + 100, y + 150 + (moves % 2) * ZONE_NUDGE_PX)
        moves += 1
        tab = wait_for(lambda: showing_button(app, channels_text), ZONE_NUDGE_S)
        if tab or time.monotonic() >= end:
            break
    if not tab:
        raise SystemExit(f"the CHANNELS tab does not come up in the left zone after {moves} moves into it")
    if moves > 1:
        check.log(f"the CHANNELS tab came up after {moves} moves into the left zone")
    tab_x, tab_y = centre(tab)
    move(tab_x + 5, tab_y)
    time.sleep(HOVER_S)
    # The hover's timer runs late on a loaded machine: the list is there once its rows are.
    if not wait_for(lambda: [row for row in find_all(app, "list item")
                             if (row.name or "").strip() in check.services and extents(row)[0] < x + width // 3],
                    SHOW_WAIT_S):
        check.screenshot("no channel list")
        check.fail("resting on the CHANNELS tab opens no channel list")
    check.screenshot("channel list and strip")


def open_main_menu(check, app, channels_text):
    """The channel list and its strip (open_channel_list), then the strip: the red column."""
    open_channel_list(check, app, channels_text)
    x, y, _, height = window_box(app)
    # The strip's button has a picture and no text: it fills the strip at the window's left edge.
    click(x + 20, y + height // 2)
    check.screenshot("main menu")


def click_control(app, role, name, timeout=SHOW_WAIT_S):
    """Clicks a shown control with the pointer, as a hand does: the entries that check themselves
    offer the accessibility bus a toggle, which checks them without their click."""
    control = wait_for(lambda: find(app, role, name, usable=True), timeout, poll=0.5)
    if control is None:
        raise SystemExit(f"no usable {name!r} showed within {timeout} s")
    click_on(control)
    log(f"clicked {name!r}")


# The main menu's entries check themselves (check boxes to the accessibility bus); those of the
# settings menu and the language page are exclusive groups (radio buttons).
def press_entry(app, name):
    import pyatspi
    click_control(app, pyatspi.ROLE_CHECK_BOX, name)


def press_setting(app, name):
    import pyatspi
    click_control(app, pyatspi.ROLE_RADIO_BUTTON, name)


def zap_to(check, player, name, tries=12):
    """Right until the player names the service as the one it plays."""
    for _ in range(tries):
        since = player.mark()
        key("Right")
        if not player.wait_for_line(PLAYING_MARKER, 10, since=since):
            check.fail("Right changes no channel")
        playing = player.playing_service(check.services, since)
        check.log(f"Right: {playing!r}")
        if playing == name:
            return
    check.fail(f"{name!r} never played after {tries} presses of Right")


def do_action(node, what):
    """Presses an accessible through its action, as press() does for named buttons."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "toggle"):
            action.doAction(i)
            break
    else:
        action.doAction(0)
    log(f"pressed {what}")


def panel_buttons(app, box):
    """The media panel's nameless picture buttons (subtitle, audio, teletext), left to right: the
    shown push buttons without a name in the window's lower part."""
    import pyatspi
    _, y, _, height = box
    found = []
    for node in find_all(app, pyatspi.ROLE_PUSH_BUTTON):
        if (node.name or "").strip():
            continue
        bx, by, bw, bh = extents(node)
        if by > y + height // 2 and bh < height // 4:
            found.append((bx, node))
    return [node for _, node in sorted(found, key=lambda pair: pair[0])]


def open_programme_bar(check, app, box, more_info_text):
    """The programme bar from the bottom zone: its MORE INFO button."""
    x, y, width, height = box
    move(x + width // 2 - 40, y + height // 2)
    move(x + BOTTOM_ZONE_X, y + height - 20)
    more_info = wait_for(lambda: showing_button(app, more_info_text), 5)
    if more_info is None:
        check.screenshot("no programme bar")
        check.fail("the bottom zone brings up no programme bar with MORE INFO")
    return more_info


def open_media_panel(check, app, box, more_info_text):
    """The bar (open_programme_bar), then the pointer resting on MORE INFO: the media panel's
    picture buttons, left to right."""
    more_info = open_programme_bar(check, app, box, more_info_text)
    move(*centre(more_info))
    time.sleep(HOVER_S)
    buttons = wait_for(lambda: panel_buttons(app, box), 5)
    if not buttons:
        check.screenshot("no media panel")
        check.fail("resting on MORE INFO opens no media panel")
    check.screenshot("media panel")
    return buttons


# --- pictures ------------------------------------------------------------------------------------

class Shot:
    """An RGB picture: width, height and rgb (3 bytes a pixel, rows top down)."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, rect):
        """The part (x, y, width, height) of the picture."""
        x, y, width, height = rect
        if x < 0 or y < 0 or width <= 0 or height <= 0 or x + width > self.width or y + height > self.height:
            raise SystemExit(f"rectangle {rect} is not inside the {self.width}x{self.height} picture")
        stride = self.width * 3
        rows = (self.rgb[row * stride + x * 3:row * stride + (x + width) * 3] for row in range(y, y + height))
        return Shot(width, height, b"".join(rows))

    def png(self):
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[row * stride:(row + 1) * stride] for row in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1)) +
                chunk(b"IEND", b""))

    def save_png(self, path):
        with open(path, "wb") as f:
            f.write(self.png())


def screenshot(rect=None):
    """The root window, or its part (x, y, width, height)."""
    # A part is cut by import itself: a loaded machine takes seconds to carry the whole screen here.
    part = [] if rect is None else ["-crop", "{2}x{3}+{0}+{1}".format(*rect), "+repage"]
    shot = subprocess.run(["import", "-silent", "-window", "root", *part, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot)
    if not match:
        raise SystemExit("the screenshot is no PPM")
    width, height = int(match.group(1)), int(match.group(2))
    rgb = shot[match.end():]
    if len(rgb) != width * height * 3:
        raise SystemExit(f"screenshot of {len(rgb)} bytes, not {width}x{height}")
    if rect is not None and (width, height) != tuple(rect[2:]):
        raise SystemExit(f"rectangle {rect} is not inside the screen")
    return Shot(width, height, rgb)


def non_black_box(shot, threshold=24):
    """(x0, y0, x1, y1) around what is not black, None for a black picture."""
    width, height, rgb = shot.width, shot.height, shot.rgb

    def bright(x, y):
        i = (y * width + x) * 3
        return max(rgb[i], rgb[i + 1], rgb[i + 2]) > threshold

    rows = [y for y in range(0, height, 2) if any(bright(x, y) for x in range(0, width, 8))]
    cols = [x for x in range(0, width, 2) if any(bright(x, y) for y in range(0, height, 8))]
    if not rows or not cols:
        return None
    return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1


def bar_medians(width, rgb, box):
    """Median colour of each of six vertical strips of the box, away from the strips' edges."""
    x0, y0, x1, y1 = box
    strip = (x1 - x0) / 6.0
    medians = []
    for bar in range(6):
        left = int(x0 + strip * bar + strip * 0.2)
        right = int(x0 + strip * (bar + 1) - strip * 0.2)
        samples = [[], [], []]
        for y in range(y0 + (y1 - y0) // 10, y1 - (y1 - y0) // 10, 3):
            for x in range(left, right, 3):
                i = (y * width + x) * 3
                for c in range(3):
                    samples[c].append(rgb[i + c])
        medians.append(tuple(sorted(s)[len(s) // 2] for s in samples))
    return medians


def coded_height(path, service_id):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", f"p:{service_id}:v:0", "-show_entries",
                          "stream=height", "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    match = re.search(r"\d+", out)
    if not match:
        raise SystemExit(f"ffprobe gave no height for service {service_id} of {path}")
    return int(match.group(0))


def reference_bars(demo_dir, service, size):
    """The bars of ffmpeg's first frame of a demo service (multiplex file, service id), scaled."""
    ts_file, service_id = service
    width, height = size
    path = os.path.join(demo_dir, ts_file)
    # The demo set signals no colour matrix: a player takes BT.709 above 576 lines and BT.601 up to
    # them, with the broadcast's limited range; ffmpeg's own default would be BT.601 throughout.
    matrix = "bt709" if coded_height(path, service_id) > 576 else "bt601"
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-map", f"0:p:{service_id}:v:0", "-frames:v", "1", "-vf",
         f"scale={width}:{height}:flags=bilinear:in_color_matrix={matrix}:in_range=tv:out_range=pc",
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    if len(raw) != width * height * 3:
        raise SystemExit(f"ffmpeg gave {len(raw)} bytes for the first frame of {ts_file} service {service_id}")
    return bar_medians(width, raw, (0, 0, width, height))


def bars_match(shot, demo_dir, service):
    """Whether the picture's non-black box shows the service's colour bars: (ok, detail)."""
    box = non_black_box(shot)
    if box is None:
        return False, "the screen is black"
    got = bar_medians(shot.width, shot.rgb, box)
    want = reference_bars(demo_dir, service, (box[2] - box[0], box[3] - box[1]))
    worst = max(abs(g[c] - w[c]) for g, w in zip(got, want) for c in range(3))
    return worst <= BAR_TOLERANCE, f"box {box}, bars {got}, ffmpeg {want}, worst {worst}"


# --- sound ---------------------------------------------------------------------------------------

def newest_capture(capture_dir):
    """(path, channels, rate, 16-bit samples) of the newest WAV of the audio capture, or (None,
    why). The capture writes a 44-byte header whose sizes stay 0 until the player ends."""
    waves = sorted(glob.glob(os.path.join(capture_dir, "*.wav")), key=os.path.getmtime)
    if not waves:
        return None, "no capture"
    with open(waves[-1], "rb") as f:
        data = f.read()
    if len(data) < 44 or data[:4] != b"RIFF":
        return None, f"{waves[-1]} is no WAV"
    channels, rate = struct.unpack_from("<HI", data, 22)
    return (waves[-1], channels, rate, data[44:]), ""


def last_second_dbfs(capture_dir):
    """The level of the capture's last second: (dBFS or None, detail)."""
    wave, why = newest_capture(capture_dir)
    if wave is None:
        return None, why
    path, channels, rate, samples = wave
    second = samples[-rate * channels * 2:]
    count = len(second) // 2
    if count < rate * channels:
        return None, f"{path} holds under a second"
    values = struct.unpack_from(f"<{count}h", second)
    rms = math.sqrt(sum(v * v for v in values) / count)
    dbfs = 20 * math.log10(rms / 32768.0) if rms > 0 else -200.0
    return dbfs, f"{path}: {dbfs:.1f} dBFS"


def _fft(values):
    """Radix-2 transform of a list whose length is a power of two."""
    n = len(values)
    a = [complex(v) for v in values]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        half = size // 2
        twiddles = [cmath.exp(-2j * cmath.pi * k / size) for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                t = a[start + k + half] * twiddles[k]
                a[start + k + half] = a[start + k] - t
                a[start + k] += t
        size *= 2
    return a


def strongest_tone(capture_dir, window=8192):
    """The frequency (Hz) that sounds loudest in the capture's last `window` frames (left channel,
    Hann window, peak placed between bins): (Hz or None, detail)."""
    wave, why = newest_capture(capture_dir)
    if wave is None:
        return None, why
    path, channels, rate, samples = wave
    frames = len(samples) // (2 * channels)
    if frames < window:
        return None, f"{path} holds under {window} frames"
    values = struct.unpack_from(f"<{window * channels}h", samples, (frames - window) * 2 * channels)[::channels]
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / (window - 1)) for i in range(window)]
    spectrum = [abs(c) for c in _fft([v * w for v, w in zip(values, hann)])[:window // 2]]
    peak = max(range(1, window // 2 - 1), key=lambda i: spectrum[i])
    if spectrum[peak] == 0:
        return None, f"{path}: silence"
    # Between the peak's neighbours on a log scale (a Gaussian's top through three points).
    left, mid, right = (math.log(max(spectrum[i], 1e-9)) for i in (peak - 1, peak, peak + 1))
    bend = left - 2 * mid + right
    offset = 0.5 * (left - right) / bend if bend else 0.0
    hz = (peak + offset) * rate / window
    return hz, f"{path}: strongest tone {hz:.1f} Hz"


# --- one check -----------------------------------------------------------------------------------

class Check:
    """One check's run: its work folder with the home the player starts with (empty at first, kept
    between starts), the demo set's services, and what is kept for a person to look at."""

    def __init__(self, name, args):
        global _name
        _name = name
        self.name = name
        self.root = args.root
        self.demo_dir = args.demo_dir
        self.work = args.work or tempfile.mkdtemp(prefix=f"{name}-")
        self.home = os.path.join(self.work, "home")
        shutil.rmtree(self.home, ignore_errors=True)
        os.makedirs(self.home)
        self.services = demo_services(os.path.join(self.root, "tools/tsgen/networks/demo.ini"))
        self.keep_dir = None
        self._shots = 0
        self._run = None
        if args.keep:
            self.keep_dir = os.path.join(os.path.abspath(args.keep), name)
            shutil.rmtree(self.keep_dir, ignore_errors=True)
            os.makedirs(self.keep_dir)
            log(f"keeping screenshots and logs in {self.keep_dir}")

    def log(self, message):
        log(message)

    def fail(self, message):
        raise SystemExit(message)

    def start(self, run, start_timeout=300, env=None, command=None):
        """Start number `run` through scripts/run (or `command`), once the player is on the
        accessibility bus (player.app). start_timeout covers scripts/run's build."""
        capture = os.path.join(self.work, f"capture-{run}")
        os.makedirs(capture, exist_ok=True)
        self._run = run
        player = Player(self.root, self.home, os.path.join(self.work, f"player-{run}.log"), capture, env,
                        on_end=self._ended, command=command)
        player.run = run
        try:
            if not wait_for(player.program_started, start_timeout, poll=0.5):
                raise SystemExit(f"scripts/run never started the player (start {run})")
            time.sleep(2)
            player.app = wait_for(accessible_app, 60, poll=1.0)
            if player.app is None:
                raise SystemExit(f"the player never appeared on the accessibility bus (start {run})")
        except BaseException:
            self._ended(player, failed=True)
            player.kill()
            raise
        return player

    def screenshot(self, label, rect=None):
        """A screenshot (of rect, if given), kept under label when keeping."""
        shot = screenshot(rect)
        if self.keep_dir:
            self._shots += 1
            run = f"start-{self._run}-" if self._run is not None else ""
            slug = re.sub(r"[^A-Za-z0-9]+", "-", label).strip("-")
            shot.save_png(os.path.join(self.keep_dir, f"{self._shots:02d}-{run}{slug}.png"))
        return shot

    def _ended(self, player, failed=False):
        if not self.keep_dir:
            return
        if failed:
            try:
                self.screenshot("failure")
            except Exception as e:  # the screen may be gone with the failure
                log(f"no screenshot of the failure: {e}")
            return
        shutil.copyfile(player.log_path, os.path.join(self.keep_dir, f"player-{player.run}.log"))
        trace = player.trace_path()
        if trace:
            shutil.copyfile(trace, os.path.join(self.keep_dir, f"trace-{player.run}.log"))

    def first_run(self, player, texts, on_module_menu=None, module_menu_required=True):
        """An empty home's first start: "Channel search", then "Get started" on the result page,
        and the first service playing (see expect_playing). The service's name. on_module_menu and
        module_menu_required: close_module_menu's on_shown and required."""
        press(player.app, texts.text("Channel search", "InitialView"), 60)
        press(player.app, texts.text("Get started", "InitialView"), 180)
        # The demo's CA module opens its menu unasked on the first channel: closed as a user does.
        close_module_menu(player.app, texts, required=module_menu_required, on_shown=on_module_menu)
        return self.expect_playing(player)

    def expect_get_started(self, player, texts, condition="the restart"):
        """A start with a saved list: the get-started page follows the loading page, without a scan
        offered; pressed, the service that plays (see expect_playing)."""
        search_text = texts.text("Channel search", "InitialView")
        start_text = texts.text("Get started", "InitialView")
        app = player.app
        # The loading page shows neither button: wait for the page that follows it.
        page = wait_for(lambda: (showing_button(app, start_text) and "start") or
                        (showing_button(app, search_text) and "search"), 30, poll=0.5)
        if page != "start":
            self.fail(f"{condition} offers a scan instead of the get-started page" if page else
                      f"{condition} shows neither the get-started nor the welcome page within 30 s")
        press(app, start_text, 30)
        # The list's channel may start behind the page already. Its module menu mostly comes while
        # the page keeps the screen and stays hidden; one that comes after the page is closed.
        close_module_menu(app, texts, RESTART_MENU_GRACE_S, required=False)
        return self.expect_playing(player)

    def expect_playing(self, player, since=0):
        """Waits for the player to name a TV service of the demo set it plays (after `since` in its
        output), then for its colour bars on the screen and sound in the capture's last second,
        each within PLAY_DEADLINE_S of the wait's start. The service's name."""
        start = time.monotonic()
        name = wait_for(lambda: player.playing_service(self.services, since), PLAY_DEADLINE_S)
        if name is None:
            raise SystemExit(f"the player named no TV service of the demo set with \"{PLAYING_MARKER}\"")
        log(f"playing {name!r}")
        detail = ""
        while time.monotonic() - start < PLAY_DEADLINE_S:
            ok, detail = bars_match(self.screenshot("picture"), self.demo_dir, self.services[name])
            if ok:
                break
            time.sleep(0.5)
        else:
            raise SystemExit(f"the picture of {name!r} does not show within {PLAY_DEADLINE_S} s: {detail}")
        log(f"picture: {detail}")
        capture = player.capture_dir
        dbfs, detail = wait_for(lambda: (lambda r: r if r[0] is not None and r[0] > MIN_RMS_DBFS else None)(
            last_second_dbfs(capture)), max(1.0, PLAY_DEADLINE_S - (time.monotonic() - start))) or \
            last_second_dbfs(capture)
        if dbfs is None or dbfs <= MIN_RMS_DBFS:
            raise SystemExit(f"no sound of {name!r}: {detail}")
        log(f"sound: {detail}")
        return name
