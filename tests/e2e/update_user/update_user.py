#!/usr/bin/python3
"""What a user meets of the software updates without the hidden settings entries.

Runs inside `xvfb-run dbus-run-session` (see the ctest registration), like the newcomer check. An
update server of its own on 127.0.0.1 (tests/ui/service/update_server.py over HTTPS, with a CA made
here and named by ZEB_UPDATE_CA_FILE) offers a newer player (an installer served at 256 KiB/s) and a
stick image with the virtual stick's trailer; the program is started through `scripts/run` with
`-korvel_test_server` naming that server, on the demo set served by a stick that checks its images
(`firmware_check = yes`, `upgrade_accept = always`). The installer opener is a script that records
what it gets.

Start 1, an empty home: the description is fetched at start; the newcomer's scan and "Get started"
run as usual and the first channel plays; nothing is downloaded and nothing opened unasked.

Start 2, the same home with the player update postponed to this start (the preference a run leaves
when the user postpones): the installer is served with one byte changed. The status overlay shows
its updating page, its bar with three widths or more while the installer comes, then its failure
page with the retry button: no ".part" is left, no file of the update lies outside "Download", the
stick got no image and nothing was opened. The right installer is served and the retry pressed:
the stick's last image equals the served one (the `firmware-image` summary it keeps in its folder:
size and CRC-32), the opener gets the installer's path once, and the program ends by itself with status 0,
the list names written.

--keep DIR (or ZEB_E2E_KEEP=DIR) keeps the screenshots and the player's logs in DIR/update_user/.
"""

import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import zebe2e  # noqa: E402
from zebe2e import extents, find, press, wait_for  # noqa: E402

DESCRIPTION = "updateTVPlayer.xml"
INSTALLER = "installer.pkg"
FIRMWARE = "firmware.bin"
INSTALLER_BYTES = 8 << 20
# Slow enough that the bar is seen at several widths however slowly a loaded machine takes
# screenshots and walks the accessibility tree (32 s an installer).
INSTALLER_RATE = 1 << 18
# The smallest image the stick takes and three blocks more, then the trailer.
IMAGE_BODY = 409600 + 3 * 4096
IMAGE_VERSION = b"2.0.1"
# The virtual stick's default chip id 12345678 gives the load-sequence key (0x12345678 mod 10) + 1.
STICK_KEY = "7"
PLAYER_VERSION = "99.0.0"
PREFERENCES = "com.Brivo Vidlet Player.config.plist"
POSTPONED_PLAYER = "PLAYERUPDATEATSTART_Software"
FETCH_DEADLINE_S = 60
QUIET_WATCH_S = 10
PAGE_DEADLINE_S = 90
FLOW_DEADLINE_S = 240
MIN_BAR_WIDTHS = 3


# --- what is served ---------------------------------------------------------------------------------

def installer_bytes():
    return bytes((i ^ (i >> 11)) & 0xFF for i in range(INSTALLER_BYTES))


def firmware_image():
    body = bytes((i * 31 + (i >> 9)) & 0xFF for i in range(IMAGE_BODY))
    image = body + b"VSFW" + IMAGE_VERSION.ljust(32, b"\0")
    return image + zlib.crc32(image).to_bytes(4, "big")


def description(base, installer, image):
    installer_url = f"{base}paced/{INSTALLER_RATE}/{INSTALLER}"
    image_url = f"{base}files/{FIRMWARE}"
    return (f'<update><osx><Player><e product="Brivo Vidlet Player" date="2026/01/02" version="{PLAYER_VERSION}">'
            f'<f url="{installer_url}" sha256="{hashlib.sha256(installer).hexdigest()}" size="{len(installer)}"/>'
            f'</e></Player><Stick><s product="Dongle" date="2026/02/03"><v hardware_version="1" hardware_model="2" '
            f'url="{image_url}" software_model="3" OUI="4" load_sequence="{STICK_KEY}" '
            f'version="{IMAGE_VERSION.decode()}" sha256="{hashlib.sha256(image).hexdigest()}" size="{len(image)}"/>'
            f'</s></Stick></osx></update>').encode()


def make_certificates(folder):
    """A test CA and a certificate it signed for 127.0.0.1: ca.pem, server.pem, server.key."""
    os.makedirs(folder, exist_ok=True)
    extensions = os.path.join(folder, "san.cnf")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    at = lambda name: os.path.join(folder, name)  # noqa: E731
    for step in (["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Update Check CA",
                  "-keyout", at("ca.key"), "-out", at("ca.pem")],
                 ["req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", at("server.key"),
                  "-out", at("server.csr")],
                 ["x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
                  "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", at("server.pem")]):
        subprocess.run(["openssl", *step], check=True, capture_output=True)
    return at("ca.pem")


class UpdateServer:
    """update_server.py on 127.0.0.1 over HTTPS, serving `root`; the requests it saw."""

    def __init__(self, script, root, certificates, log_path):
        self.root = root
        self.log_path = log_path
        os.makedirs(root, exist_ok=True)
        open(log_path, "w").close()
        self.process = subprocess.Popen(
            [sys.executable, script, "--root", root, "--log", log_path,
             "--cert", os.path.join(certificates, "server.pem"), "--key", os.path.join(certificates, "server.key")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"port (\d+)", line)
        if not match:
            self.stop()
            raise SystemExit(f"the update server did not start: {line!r}")
        self.base = f"https://127.0.0.1:{match.group(1)}/"

    def put(self, name, data):
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(data)

    def requests(self):
        with open(self.log_path) as f:
            return [line.split(" ", 2)[2] for line in f.read().splitlines() if line.count(" ") >= 2]

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# --- the stick ----------------------------------------------------------------------------------------

def stick_folder(demo_dir, folder):
    """The demo set's multiplexes, served by a stick that checks its images and answers every update
    check with yes."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for path in glob.glob(os.path.join(demo_dir, "*.ts")):
        os.symlink(path, os.path.join(folder, os.path.basename(path)))
    with open(os.path.join(demo_dir, "stick.ini")) as f:
        demo = f.read()
    with open(os.path.join(folder, "stick.ini"), "w") as f:
        f.write("[stick]\nfirmware_check = yes\nupgrade_accept = always\n\n" + demo)
    return folder


def stick_image(folder):
    """The summary of the last complete image the stick took, kept in its folder; None before any."""
    try:
        with open(os.path.join(folder, "firmware-image")) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


# --- the player's files -------------------------------------------------------------------------------

def data_folder(home):
    found = glob.glob(os.path.join(home, ".local/share/**/Brivo Vidlet Player"), recursive=True)
    return found[0] if found else None


def strays(home):
    """Files of the update anywhere in the home but in "Download"."""
    found = []
    for folder, _, files in os.walk(home):
        if os.path.basename(folder) == "Download":
            continue
        found += [os.path.join(folder, name) for name in files if name.startswith((INSTALLER, FIRMWARE))]
    return found


def download_files(home):
    root = data_folder(home)
    return sorted(os.listdir(os.path.join(root, "Download"))) if root and os.path.isdir(
        os.path.join(root, "Download")) else []


def postpone_player_update(home):
    """The preference a run leaves when the user postpones the player update to the next start."""
    path = os.path.join(home, ".config", PREFERENCES)
    text = open(path).read() if os.path.exists(path) else ""
    text = re.sub(rf"^{POSTPONED_PLAYER}=.*\n?", "", text, flags=re.M)
    line = f"{POSTPONED_PLAYER}=true\n"
    text = text.replace("[General]\n", "[General]\n" + line, 1) if "[General]\n" in text else \
        "[General]\n" + line + ("\n" + text if text else "")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def filled_width(shot):
    """The red of the bar's filled part along its middle row."""
    y = shot.height // 2
    return sum(1 for x in range(shot.width) if (lambda p: p[0] > 150 and p[1] < 80 and p[2] < 80)(shot.pixel(x, y)))


# --- the check ------------------------------------------------------------------------------------------

def main():
    args = zebe2e.argument_parser(__doc__).parse_args()
    check = zebe2e.Check("update_user", args)
    texts = zebe2e.Translations(args.root, "de")
    updating = texts.text("We are updating your player software. This process usually doesn't take long.", "Layer")
    failed = texts.text("Unfortunately, it didn't work!", "Layer")
    retry = texts.text("Update", "Layer")

    # scripts/run makes the demo set only for its own stick folder: this one is made first.
    subprocess.run(["cmake", "--build", os.path.dirname(os.path.abspath(args.demo_dir)), "--target", "demo-streams"],
                   check=True, stdout=subprocess.DEVNULL)
    stick = stick_folder(args.demo_dir, os.path.join(check.work, "stick"))
    certificates = os.path.join(check.work, "certificates")
    ca_file = make_certificates(certificates)
    server = UpdateServer(os.path.join(args.root, "tests/ui/service/update_server.py"),
                          os.path.join(check.work, "served"), certificates, os.path.join(check.work, "requests.log"))
    installer = installer_bytes()
    image = firmware_image()
    server.put(DESCRIPTION, description(server.base, installer, image))
    server.put(FIRMWARE, image)
    server.put(INSTALLER, installer)
    record = os.path.join(check.work, "opened.txt")
    if os.path.exists(record):
        os.remove(record)
    opener = os.path.join(check.work, "opener.sh")
    with open(opener, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{record}'\n")
    os.chmod(opener, 0o700)
    env = {"VSTICK_DIR": stick, "VSTICK_CONTROL": None, "ZEB_UPDATE_CA_FILE": ca_file,
           "ZEB_INSTALLER_OPENER": opener}
    command = [os.path.join(args.root, "scripts/run"), "-korvel_test_server", server.base + "files/"]
    fetch = f"/files/{DESCRIPTION}"
    try:
        # Start 1: the check at start does not stand in a newcomer's way.
        with check.start(1, 300, env=env, command=command) as player:
            if not wait_for(lambda: fetch in server.requests(), FETCH_DEADLINE_S):
                check.fail(f"the program did not fetch {fetch} within {FETCH_DEADLINE_S} s of its start")
            check.log("the description was fetched at start")
            press(player.app, texts.text("Channel search", "InitialView"), 60)
            press(player.app, texts.text("Get started", "InitialView"), 180)
            zebe2e.close_module_menu(player.app, texts)
            # The channel the player settles on (here it may name two in turn after "Get started").
            time.sleep(3)
            output = player.log_text()
            check.expect_playing(player, since=max(0, output.rfind(zebe2e.PLAYING_MARKER) - 1))
            time.sleep(QUIET_WATCH_S)
            unasked = [r for r in server.requests() if r != fetch]
            if unasked or os.path.exists(record) or download_files(player.home):
                check.fail(f"unasked: requests {unasked}, opened {os.path.exists(record)}, "
                           f"downloads {download_files(player.home)}")
            check.log("nothing downloaded or opened unasked")

        # Start 2: the postponed player update, first with a changed installer.
        postpone_player_update(check.home)
        changed = bytearray(installer)
        changed[len(changed) // 2] ^= 0xFF
        server.put(INSTALLER, bytes(changed))
        with check.start(2, 120, env=env, command=command) as player:
            app = player.app
            if not wait_for(lambda: find(app, "label", updating), PAGE_DEADLINE_S):
                check.fail("the postponed update did not show the updating page")
            bar = wait_for(lambda: find(app, "progress bar"), 10)
            if bar is None:
                check.fail("the updating page shows no bar")
            # The bar while the installer comes (its digest is checked at its end).
            rect = extents(bar)
            widths = set()
            end = time.monotonic() + PAGE_DEADLINE_S
            while time.monotonic() < end and not find(app, "label", failed):
                try:
                    widths.add(filled_width(check.screenshot("bar", rect)))
                except (SystemExit, subprocess.CalledProcessError):
                    pass  # the page changed while the picture was taken
                time.sleep(0.2)
            if not wait_for(lambda: find(app, "label", failed), 10):
                check.fail("a changed installer did not end at the failure page")
            if len(widths) < MIN_BAR_WIDTHS:
                check.fail(f"the bar showed {len(widths)} widths: {sorted(widths)}")
            check.screenshot("failure page")
            if not wait_for(lambda: zebe2e.showing_button(app, retry), 10):
                check.fail("the failure page shows no retry button")
            time.sleep(2)
            parts = [name for name in download_files(player.home) if name.endswith(".part")]
            image_answer = stick_image(stick)
            if parts or os.path.exists(record) or image_answer or not player.alive():
                check.fail(f"after the failure: parts {parts}, opened {os.path.exists(record)}, "
                           f"stick image {image_answer!r}, running {player.alive()}")
            if strays(player.home):
                check.fail(f"the failed download left {strays(player.home)} outside Download")
            check.log("a changed installer: failure page with its retry, nothing left, sent or opened")

            # The right installer, and the retry.
            server.put(INSTALLER, installer)
            press(app, retry, 10)
            end = time.monotonic() + FLOW_DEADLINE_S
            while player.alive() and time.monotonic() < end:
                time.sleep(0.1)
            if player.alive():
                check.fail(f"the program still runs {FLOW_DEADLINE_S} s after the retry")
            status = player.process.poll()
        if status != 0:
            check.fail(f"the program ended with status {status}")
        # The stick lives in the program's process: what it took is read from the file it keeps.
        last_image = stick_image(stick)
        want = f"size={len(image)} crc32={zlib.crc32(image):08x}"
        if last_image != want:
            check.fail(f"the stick's last image: {last_image!r}, served {want!r}")
        with open(record) as f:
            opened = f.read().splitlines()
        installer_path = os.path.join(data_folder(check.home), "Download", INSTALLER)
        if opened != [installer_path]:
            check.fail(f"the opener got {opened}, not [{installer_path!r}]")
        with open(installer_path, "rb") as f:
            if f.read() != installer:
                check.fail("the opened installer is not the served one")
        if not os.path.exists(os.path.join(data_folder(check.home), "Configure", "ChannelListName.json")):
            check.fail("the program's end wrote no list names")
        check.log(f"bar widths {sorted(widths)}; the stick took the image; the installer opened once; "
                  "the program ended normally")
    finally:
        server.stop()
    check.log("passed")


if __name__ == "__main__":
    sys.exit(main())
