#!/usr/bin/env python3
"""Writes the service worker with the build's version: a hash of every file it keeps.

Usage: stamp-service-worker.py TEMPLATE OUTPUT FILE...
"""
import hashlib
import sys


def main():
    template, output, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    digest = hashlib.sha256()
    for name in files:
        with open(name, "rb") as f:
            digest.update(f.read())
    with open(template, encoding="utf-8") as f:
        text = f.read().replace("@WEB_VERSION@", digest.hexdigest()[:16])
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
