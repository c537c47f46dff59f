#!/usr/bin/env python3
"""Resident memory of the app after visiting one picture and after visiting all of
them, headless and in a window under Xvfb (software OpenGL), with glibc's defaults.
Each visit chooses a picture on the strip, colours a few areas and goes home; the
figure is the resident size once the strip stands idle again. Prints the figures,
with the growth from one visit to all as the ratio to hold against; asserts nothing.

    bench/visit_memory.py BINARY
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

CONTENT_W, STRIP_Y, RIGHT_MARGIN = 568, 160, 100


def run(binary, work, script_lines, window, display=None, keep_state=None):
    script = os.path.join(work, "run.script")
    with open(script, "w") as f:
        f.write("\n".join(script_lines) + "\n")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    args = [binary, "--now", "1766000000", "--start-scene", "LevelScene", "--script", script,
            "--documents", os.path.join(work, "d"), "--cache", os.path.join(work, "c"), "--temp", os.path.join(work, "t")]
    if window:
        env.update(DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    else:
        args.insert(1, "--headless")
    proc = subprocess.Popen(args, env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    last = 0
    while proc.poll() is None:
        try:
            with open(f"/proc/{proc.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        last = int(line.split()[1])
        except OSError:
            pass
        time.sleep(0.2)
    return last / 1024


def item_centres(binary):
    work = tempfile.mkdtemp()
    try:
        run(binary, work, ["wait 500", "state strip.json", "quit"], window=False)
        with open(os.path.join(work, "strip.json")) as f:
            dump = json.load(f)
    finally:
        shutil.rmtree(work)
    items = {}

    def walk(node):
        if isinstance(node, dict):
            name = str(node.get("name", ""))
            if name.startswith("item_") and "bounds" in node:
                x0, y0, x1, y1 = node["bounds"]
                items[int(name[5:])] = (x0, y0, x1, y1)
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    walk(dump["display"])
    return items


def visits(items, ids, idle_ms):
    # The strip's far end: its last item and the margin after it.
    farthest = int(max(b[2] for b in items.values()) + RIGHT_MARGIN - CONTENT_W) - 3
    out = ["wait 1500"]

    def drag(a, b):  # a finger that rests before it lifts leaves no momentum
        out.extend([f"down {a} {STRIP_Y}", f"move {(a + b) // 2} {STRIP_Y}", f"move {b} {STRIP_Y}", "wait 150",
                    f"up {b} {STRIP_Y}", "wait 100"])

    for pid in ids:
        x0, y0, x1, y1 = items[pid]
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        drag(20, 560)
        drag(20, 560)
        shift = int(max(0, min(farthest, cx - CONTENT_W / 2)))
        left = shift
        while left > 0:
            step = min(500, left)
            drag(540, 540 - step)
            left -= step
        out += ["wait 600", f"tap {cx - shift:.0f} {cy:.0f}", "wait 1300", "tap 533 134", "wait 100",
                "tap 300 200", "wait 100", "tap 200 150", "wait 100", "tap 400 250", "wait 300", "tap 24 24",
                "wait 1300"]
    return out + [f"wait {idle_ms}", "quit"]


def measure(binary, items, ids, window, display):
    work = tempfile.mkdtemp()
    try:
        # Headless the clock is virtual: an hour of idle frames leaves seconds to read the size.
        rss = run(binary, work, visits(items, ids, 4000 if window else 3600000), window, display)
        thumbnails = sum(1 for root, _, files in os.walk(os.path.join(work, "d")) for f in files
                         if f.startswith("level_") and f.endswith(".png"))
    finally:
        shutil.rmtree(work)
    return rss, thumbnails


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    items = item_centres(binary)
    modes = [("headless", False, None)]
    xvfb = None
    if shutil.which("Xvfb"):
        display = f":{random.randint(100, 199)}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        modes.append(("window (Xvfb, software OpenGL)", True, display))
    else:
        print("visit_memory: Xvfb is not installed; the window is not measured")
    try:
        print(f"{'':34} {'one picture':>12} {'all ' + str(len(items)):>12} {'growth':>10}")
        for name, window, display in modes:
            one, seen_one = measure(binary, items, sorted(items)[:1], window, display)
            every, seen_all = measure(binary, items, sorted(items), window, display)
            note = "" if seen_all == len(items) else f"  (only {seen_all} pictures saved: the script missed some)"
            print(f"{name:34} {one:9.0f} MiB {every:9.0f} MiB {every - one:+7.0f} MiB{note}")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
