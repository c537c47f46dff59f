#!/usr/bin/env bash
# Something is locked: a gentle, low "bonk" of 0.3 s that falls in pitch.
#   navigationBlocked.sh OUT.wav
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
(($# == 1)) || die "usage: navigationBlocked.sh OUT.wav"
work=$(mktemp -d "$1.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The falling pitch says "no" without a harsh buzz; the hollow upper partial gives the
# knock of a wooden block.
soxr -r "$RATE" -c 3 -n -c 1 "${FLOAT[@]}" "$work/bonk.wav" \
  synth 0.3 sine 230/150 sine 460/300 sine 630/410 \
  synth 0.3 exp amod 0.25 0 0 0 100 exp amod 0.6 0 0 0 100 exp amod 1.2 0 0 0 100 \
  remix 1v0.7,2v0.2,3v0.1 lowpass 2000 fade h 130s 0.3 0.06
# A short, dull thud of noise for the moment of contact.
soxr -r "$RATE" -c 1 -n "${FLOAT[@]}" "$work/thud.wav" \
  synth 0.3 brownnoise synth 0.3 exp amod 3 0 0 0 100 gain -12 lowpass 900 fade h 44s 0.03 0.02 pad 0 0.27
soxr -m -v 0.85 "$work/bonk.wav" -v 0.15 "$work/thud.wav" "${FLOAT[@]}" "$work/mix.wav"
finish "$work/mix.wav" "$1" -3
