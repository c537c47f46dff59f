#!/usr/bin/env bash
# Button click: a soft, rounded bubble "pop" of 90 ms.
#   navigation.sh OUT.wav
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
(($# == 1)) || die "usage: navigation.sh OUT.wav"
work=$(mktemp -d "$1.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A quick upward sweep is what makes a pop sound like a bubble rather than a tick; the
# octave partial fades faster than the body, and the low-pass keeps it from being sharp.
soxr -r "$RATE" -c 2 -n -c 1 "${FLOAT[@]}" "$work/pop.wav" \
  synth 0.09 sine 330/990 sine 660/1980 synth 0.09 exp amod 1.2 0 0 0 100 exp amod 2.5 0 0 0 100 \
  remix 1v0.8,2v0.2 lowpass 4000 fade h 66s 0.09 0.025
finish "$work/pop.wav" "$1" -4
