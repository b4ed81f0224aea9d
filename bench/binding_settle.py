#!/usr/bin/python3
"""How long a keycode bound at the step must settle before its press reaches Chromium right.

A keymap change reaches a browser late: a key pressed at once after the binding is read with the
keycode's old meaning, or not at all. This binds one Latin letter after another to the keycodes a
Russian layout leaves empty, as the injector does for a character bound at the step (with the same
latch and unlatch of an unused modifier after it), waits the settle time, presses and releases the
key, and counts how many letters Chromium's text area got right. It runs once on an idle machine
and once with every core busy, and prints a line per settle time.

    bench/binding_settle.py [--letters 120] [--settle-us 0,1000,2000,3000,5000,8000] [--load 1]
"""

import argparse
import ctypes
import ctypes.util
import json
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

X11 = ctypes.CDLL(ctypes.util.find_library("X11"))
XTST = ctypes.CDLL(ctypes.util.find_library("Xtst"))
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
X11.XDefaultRootWindow.restype = ctypes.c_ulong
X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]


class XTextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_char_p), ("encoding", ctypes.c_ulong), ("format", ctypes.c_int),
                ("nitems", ctypes.c_ulong)]


X11.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XTextProperty)]
X11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
X11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
X11.XkbLatchModifiers.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

XKB_USE_CORE_KBD = 0x100
MOD3_MASK = 1 << 5
PAGE = r"""<!doctype html><title>settle</title>
<textarea id=t autofocus style="width:100%;height:90vh"></textarea>
<script>
const t = document.getElementById('t');
t.addEventListener('input', () => console.log('value:' + Array.from(t.value, c => c.codePointAt(0).toString(16)).join(' ') + ':end'));
t.addEventListener('focus', () => console.log('focused'));
if (document.activeElement === t) console.log('focused');
</script>"""


def free_display():
    for number in range(140, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    raise SystemExit("no free display number")


def empty_keycodes(display):
    per = ctypes.c_int()
    mapping = X11.XGetKeyboardMapping(ctypes.c_void_p(display), 8, 248, ctypes.byref(per))
    return [code for code in range(8, 256)
            if all(mapping[(code - 8) * per.value + i] == 0 for i in range(per.value))
            and code != 93]


def find_window(display, title):
    root = X11.XDefaultRootWindow(display)
    pending = [root]
    while pending:
        window = pending.pop()
        # Chromium names its window in UTF-8, which XFetchName does not read.
        name = XTextProperty()
        if X11.XGetWMName(display, window, ctypes.byref(name)) and name.value and \
                title in name.value.decode(errors="replace"):
            return window
        parent, root_return = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if X11.XQueryTree(display, window, ctypes.byref(root_return), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            pending.extend(children[i] for i in range(count.value))
    return None


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit(f"timed out waiting for {what}")


def last_value(log_path):
    with open(log_path, errors="replace") as log:
        values = re.findall(r"value:([0-9a-f ]*):end", log.read())
    return "".join(chr(int(code, 16)) for code in values[-1].split()) if values else ""


# Letters typed in their place; a lost or wrong one costs one.
def edit_distance(expected, got):
    row = list(range(len(got) + 1))
    for i, a in enumerate(expected, 1):
        previous, row[0] = row[0], i
        for j, b in enumerate(got, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (a != b))
    return row[-1]


def busy_loop():
    while True:
        pass


def run_round(display, keycodes, settle_us, letters, log_path, pace):
    expected = ""
    before = len(last_value(log_path))
    for index in range(letters):
        letter = chr(ord("a") + index % 26)
        keycode = keycodes[index % len(keycodes)]
        sym = (ctypes.c_ulong * 1)(ord(letter))
        X11.XChangeKeyboardMapping(display, keycode, 1, sym, 1)
        X11.XkbLatchModifiers(display, XKB_USE_CORE_KBD, MOD3_MASK, MOD3_MASK)
        X11.XkbLatchModifiers(display, XKB_USE_CORE_KBD, MOD3_MASK, 0)
        X11.XSync(display, 0)
        time.sleep(settle_us / 1e6)
        XTST.XTestFakeKeyEvent(display, keycode, 1, 0)
        XTST.XTestFakeKeyEvent(display, keycode, 0, 0)
        X11.XSync(display, 0)
        expected += letter
        time.sleep(pace)
    time.sleep(1.0)
    got = last_value(log_path)[before:]
    return len(expected) - edit_distance(expected, got), got


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--letters", type=int, default=120)
    parser.add_argument("--settle-us", default="0,1000,2000,3000,5000,8000")
    parser.add_argument("--pace", type=float, default=0.05, help="seconds between letters")
    parser.add_argument("--load", type=int, default=1, help="busy processes per core when loaded")
    args = parser.parse_args()
    settles = [int(value) for value in args.settle_us.split(",")]
    chromium = shutil.which("chromium") or sys.exit("chromium is not installed")

    work = tempfile.mkdtemp(prefix="binding_settle_")
    name = free_display()
    server = subprocess.Popen(["Xvfb", name, "-nolisten", "tcp", "-screen", "0", "1024x768x24"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=name)
    browser = None
    load = []
    try:
        wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{name[1:]}"), 10, "Xvfb")
        subprocess.run(["setxkbmap", "-display", name, "ru"], check=True)
        display = X11.XOpenDisplay(name.encode())
        page = os.path.join(work, "page.html")
        with open(page, "w") as out:
            out.write(PAGE)
        log_path = os.path.join(work, "chromium.log")
        with open(log_path, "w") as log:
            browser = subprocess.Popen(
                [chromium, "--no-sandbox", f"--user-data-dir={work}/profile", "--no-first-run",
                 "--disable-gpu", "--disable-quic", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--enable-logging=stderr",
                 "--v=0", "--window-position=0,0", "--window-size=800,600", f"--app=file://{page}"],
                env=env, stdout=log, stderr=subprocess.STDOUT)
        window = wait_for(lambda: find_window(display, "settle"), 60, "Chromium's window")
        time.sleep(2)
        X11.XSetInputFocus(display, window, 1, 0)
        X11.XSync(display, 0)
        wait_for(lambda: "focused" in open(log_path, errors="replace").read(), 30, "the text area's focus")
        keycodes = empty_keycodes(display)
        print(f"{len(keycodes)} empty keycodes, {args.letters} letters a round, {args.pace * 1000:.0f} ms apart")
        print("machine  settle (us)  right")
        for busy in (False, True):
            if busy:
                load = [multiprocessing.Process(target=busy_loop, daemon=True)
                        for _ in range(args.load * (os.cpu_count() or 2))]
                for process in load:
                    process.start()
            for settle in settles:
                right, got = run_round(display, keycodes, settle, args.letters, log_path, args.pace)
                print(f"{'loaded' if busy else 'idle':7}  {settle:11}  {right}/{args.letters}"
                      f"{'' if right == args.letters else '  got ' + got}", flush=True)
    finally:
        for process in load:
            process.terminate()
        if browser:
            browser.terminate()
            browser.wait()
        server.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
