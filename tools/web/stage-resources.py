#!/usr/bin/env python3
"""Stages the browser's resource folder from a desktop build's one.

Usage: stage-resources.py SOURCE STAGED REWRITES

Copies SOURCE to STAGED without the 4x art (the texture cache falls back to 2x, and a
content unit covers at most about three screen pixels in a browser window). REWRITES
(JSON: {"files": [...], "replace": {old: new}}) names text files whose addresses
change on the web: browsers refuse some ports (9 among them) before anything is sent,
so the sample settings and the bundled promo document point at a port they allow.
Files already staged and unchanged are left alone, so the pack is rebuilt only when
something changed; files gone from SOURCE go from STAGED too.
"""
import json
import os
import shutil
import sys


def wanted(relative):
    stem, _ = os.path.splitext(os.path.basename(relative))
    return not stem.endswith("@4x")


def write_if_changed(path, text):
    old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
    if old != text:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main():
    source, staged, rewrites_file = sys.argv[1:4]
    with open(rewrites_file, encoding="utf-8") as f:
        rewrites = json.load(f)
    rewritten = set(rewrites["files"])
    keep = set()
    for folder, _, files in os.walk(source):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source)
            if not wanted(relative) or relative in rewritten:
                continue
            target = os.path.join(staged, relative)
            keep.add(os.path.normpath(target))
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path) \
                    and os.path.getsize(target) == os.path.getsize(path):
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(path, target)

    for relative in rewritten:
        with open(os.path.join(source, relative), encoding="utf-8") as f:
            text = f.read()
        for old, new in rewrites["replace"].items():
            text = text.replace(old, new)
        target = os.path.join(staged, relative)
        keep.add(os.path.normpath(target))
        write_if_changed(target, text)

    for folder, _, files in os.walk(staged):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in keep:
                os.remove(path)


if __name__ == "__main__":
    main()
