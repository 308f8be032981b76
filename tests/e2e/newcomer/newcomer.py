#!/usr/bin/python3
"""A newcomer's first two starts of the player, as a user would make them.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration): starts `scripts/run` with an
empty home, presses "Channel search" and "Get started" (in German) over the accessibility bus,
then checks that the channel the player names in its log plays: its six colour bars on the screen
against ffmpeg's first frame of that service, and sound in the last second of the audio capture.
Then it kills the player, starts it again, and expects the get-started page without a scan.

Needs Debian's python3-pyatspi and at-spi2-core, ImageMagick's `import` and ffmpeg.
"""

import argparse
import configparser
import glob
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

BAR_TOLERANCE = 24
MIN_RMS_DBFS = -30.0
PLAY_DEADLINE_S = 10.0


def log(message):
    print(f"newcomer: {message}", flush=True)


def wait_for(what, timeout, poll=0.25):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value or time.monotonic() >= end:
            return value
        time.sleep(poll)


# --- texts ---------------------------------------------------------------------------------------

def german_sources(root):
    """The German translation sources of every feature folder."""
    return sorted(glob.glob(os.path.join(root, "resources/translations/*/*_de.ts")))


def translated(ts_files, source, context="InitialView"):
    """The German text of a source text of the wizard, as a button shows it (blanks around cut)."""
    found = None
    contexts = [ctx for ts_file in ts_files for ctx in ElementTree.parse(ts_file).getroot().iter("context")]
    for ctx in contexts:
        for message in ctx.iter("message"):
            if (message.findtext("source") or "").strip() == source:
                text = (message.findtext("translation") or "").strip()
                if text and (found is None or ctx.findtext("name") == context):
                    found = text
    if found is None:
        raise SystemExit(f"no translation of {source!r} in {ts_files}")
    return found


def demo_services(description):
    """Service name -> (multiplex file, service id) of the demo set's description."""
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
    def __init__(self, root, home, log_path, capture_dir, command=None, err_path=None):
        """Starts scripts/run, or `command` (a list) in its place; standard error goes to the log
        too, or to `err_path` of its own."""
        self.log_path = log_path
        env = dict(os.environ)
        for key in list(env):
            if key.startswith("XDG_") and key != "XDG_RUNTIME_DIR":
                del env[key]
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "de_DE.UTF-8",
            "LC_ALL": "",
            "ZEB_REACHABILITY_HOST": "127.0.0.1",
            "ZEB_AUDIO_OUTPUT": f"capture:{capture_dir}",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.pop("QT_QPA_PLATFORM", None)
        # The single-instance guard's key comes from a file in the temporary folder: a player of
        # another test or user on this machine must not turn this one away.
        env["TMPDIR"] = os.path.join(home, "tmp")
        os.makedirs(env["TMPDIR"], exist_ok=True)
        self.out = open(log_path, "ab")
        self.err = open(err_path, "ab") if err_path else None
        self.process = subprocess.Popen(command or [os.path.join(root, "scripts/run")], env=env, stdout=self.out,
                                        stderr=self.err or subprocess.STDOUT, start_new_session=True)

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

    def alive(self):
        return self.process.poll() is None

    def kill(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        self.out.close()
        if self.err:
            self.err.close()


def accessible_app():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and "zebplayer" in app.name.lower():
            return app
    return None


def showing_button(app, name, usable=False):
    """The shown push button of that name; with usable, only while it takes a press."""
    import pyatspi

    def visit(node, depth):
        if node is None or depth > 40:
            return None
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                return None
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and (node.name or "").strip() == name:
                if not usable or states.contains(pyatspi.STATE_SENSITIVE):
                    return node
                return None
            for i in range(node.childCount):
                found = visit(node.getChildAtIndex(i), depth + 1)
                if found is not None:
                    return found
        except Exception:  # a widget that went away while we walked
            return None
        return None

    for i in range(app.childCount):
        found = visit(app.getChildAtIndex(i), 0)
        if found is not None:
            return found
    return None


def press(app, name, timeout):
    # A disabled button ignores the press: the get-started button waits for the tuner's lock.
    button = wait_for(lambda: showing_button(app, name, usable=True), timeout, poll=0.5)
    if button is None:
        raise SystemExit(f"no usable button {name!r} showed within {timeout} s")
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            break
    else:
        action.doAction(0)
    log(f"pressed {name!r}")


# --- pictures and sound --------------------------------------------------------------------------

def screenshot():
    """(width, height, rgb bytes) of the root window."""
    shot = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot)
    if not match:
        raise SystemExit("the screenshot is no PPM")
    width, height = int(match.group(1)), int(match.group(2))
    rgb = shot[match.end():]
    if len(rgb) != width * height * 3:
        raise SystemExit(f"screenshot of {len(rgb)} bytes, not {width}x{height}")
    return width, height, rgb


def non_black_box(width, height, rgb, threshold=24):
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


def picture_matches(demo_dir, service):
    width, height, rgb = screenshot()
    box = non_black_box(width, height, rgb)
    if box is None:
        return False, "the screen is black"
    got = bar_medians(width, rgb, box)
    want = reference_bars(demo_dir, service, (box[2] - box[0], box[3] - box[1]))
    worst = max(abs(g[c] - w[c]) for g, w in zip(got, want) for c in range(3))
    return worst <= BAR_TOLERANCE, f"box {box}, bars {got}, ffmpeg {want}, worst {worst}"


def last_second_dbfs(capture_dir):
    waves = sorted(glob.glob(os.path.join(capture_dir, "*.wav")), key=os.path.getmtime)
    if not waves:
        return None, "no capture"
    with open(waves[-1], "rb") as f:
        data = f.read()
    if len(data) < 44 or data[:4] != b"RIFF":
        return None, f"{waves[-1]} is no WAV"
    channels, rate = struct.unpack_from("<HI", data, 22)
    samples = data[44:]
    second = samples[-rate * channels * 2:]
    count = len(second) // 2
    if count < rate * channels:
        return None, f"{waves[-1]} holds under a second"
    values = struct.unpack_from(f"<{count}h", second)
    rms = math.sqrt(sum(v * v for v in values) / count)
    dbfs = 20 * math.log10(rms / 32768.0) if rms > 0 else -200.0
    return dbfs, f"{waves[-1]}: {dbfs:.1f} dBFS"


def playing_service(player, services, since):
    text = player.log_text()[since:]
    for line in text.splitlines():
        if "chanage to channel: " in line:
            named = line.split("chanage to channel: ", 1)[1]
            matches = [name for name in services if name in named]
            if matches:
                return max(matches, key=len)
    return None


def check_playing(player, services, demo_dir, capture_dir, since):
    start = time.monotonic()
    name = wait_for(lambda: playing_service(player, services, since), PLAY_DEADLINE_S)
    if name is None:
        raise SystemExit("the player named no TV service of the demo set with \"chanage to channel: \"")
    log(f"playing {name!r}")
    detail = ""
    while time.monotonic() - start < PLAY_DEADLINE_S:
        ok, detail = picture_matches(demo_dir, services[name])
        if ok:
            break
        time.sleep(0.5)
    else:
        raise SystemExit(f"the picture of {name!r} does not show within {PLAY_DEADLINE_S} s: {detail}")
    log(f"picture: {detail}")
    dbfs, detail = wait_for(lambda: (lambda r: r if r[0] is not None and r[0] > MIN_RMS_DBFS else None)(
        last_second_dbfs(capture_dir)), max(1.0, PLAY_DEADLINE_S - (time.monotonic() - start))) or \
        last_second_dbfs(capture_dir)
    if dbfs is None or dbfs <= MIN_RMS_DBFS:
        raise SystemExit(f"no sound of {name!r}: {detail}")
    log(f"sound: {detail}")
    return name


def fresh_home(work_arg, prefix):
    """(work folder, an empty home in it); a temporary work folder when none is given."""
    work = work_arg or tempfile.mkdtemp(prefix=prefix)
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return work, home


def start_player(root, home, work, run, start_timeout, command=None, err_path=None):
    """Start number `run` through scripts/run (or `command`): (player, capture folder, its accessible)."""
    capture = os.path.join(work, f"capture-{run}")
    os.makedirs(capture, exist_ok=True)
    player = Player(root, home, os.path.join(work, f"player-{run}.log"), capture, command, err_path)
    app = None
    try:
        if not wait_for(player.program_started, start_timeout, poll=0.5):
            raise SystemExit(f"scripts/run never started the player (start {run})")
        time.sleep(2)
        app = wait_for(accessible_app, 60, poll=1.0)
        if app is None:
            raise SystemExit(f"the player never appeared on the accessibility bus (start {run})")
    finally:
        if app is None:
            player.kill()
    return player, capture, app


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the project folder holding scripts/run")
    parser.add_argument("--demo-dir", required=True, help="the demo set scripts/run serves")
    parser.add_argument("--work", help="folder for the home, logs and captures (default: a temporary one)")
    args = parser.parse_args()

    work, home = fresh_home(args.work, "newcomer-")
    ts_files = german_sources(args.root)
    search_text = translated(ts_files, "Channel search")
    start_text = translated(ts_files, "Get started")
    services = demo_services(os.path.join(args.root, "tools/tsgen/networks/demo.ini"))

    # First start: welcome page, scan, save and watch.
    player, capture, app = start_player(args.root, home, work, 1, 300)
    try:
        press(app, search_text, 60)
        press(app, start_text, 180)
        first = check_playing(player, services, args.demo_dir, capture, 0)
    finally:
        player.kill()

    # Second start after a kill: the list in use loads, no scan.
    player, capture, app = start_player(args.root, home, work, 2, 120)
    try:
        # The loading page shows neither button: wait for the page that follows it.
        page = wait_for(lambda: (showing_button(app, start_text) and "start") or
                        (showing_button(app, search_text) and "search"), 30, poll=0.5)
        if page != "start":
            raise SystemExit("the restart offers a scan instead of the get-started page" if page else
                             "the restart shows neither the get-started nor the welcome page within 30 s")
        press(app, start_text, 30)
        second = check_playing(player, services, args.demo_dir, capture, 0)
    finally:
        player.kill()
    if second != first:
        raise SystemExit(f"the restart plays {second!r}, the first start {first!r}")
    log("passed")


if __name__ == "__main__":
    sys.exit(main())
