#!/usr/bin/env python3
"""Stages the browser's resource folder from a desktop build's one.

Usage: stage-resources.py SOURCE STAGED OVERRIDES

Copies SOURCE to STAGED without the 4x art (the texture cache falls back to 2x, and a
content unit covers at most about three screen pixels in a browser window), and writes
settings.json with the keys of OVERRIDES (a JSON object) replaced: browsers refuse
some ports, so the web's sample settings point the services elsewhere. Files already
staged and unchanged are left alone, so the pack is rebuilt only when something
changed; files gone from SOURCE go from STAGED too.
"""
import json
import os
import shutil
import sys


def wanted(relative):
    stem, _ = os.path.splitext(os.path.basename(relative))
    return not stem.endswith("@4x") and relative != "settings.json"


def main():
    source, staged, overrides_file = sys.argv[1:4]
    keep = set()
    for folder, _, files in os.walk(source):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source)
            if not wanted(relative):
                continue
            target = os.path.join(staged, relative)
            keep.add(os.path.normpath(target))
            if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path) \
                    and os.path.getsize(target) == os.path.getsize(path):
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(path, target)

    with open(os.path.join(source, "settings.json"), encoding="utf-8") as f:
        settings = json.load(f)
    with open(overrides_file, encoding="utf-8") as f:
        settings.update(json.load(f))
    settings_file = os.path.join(staged, "settings.json")
    keep.add(os.path.normpath(settings_file))
    text = json.dumps(settings, indent=2, ensure_ascii=False) + "\n"
    old = open(settings_file, encoding="utf-8").read() if os.path.exists(settings_file) else None
    if old != text:
        with open(settings_file, "w", encoding="utf-8") as f:
            f.write(text)

    for folder, _, files in os.walk(staged):
        for name in files:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in keep:
                os.remove(path)


if __name__ == "__main__":
    main()
