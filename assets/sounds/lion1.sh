#!/usr/bin/env bash
# Halloween cat button: a playful cartoon "mrrrow" -- a rolling growl that rises and falls.
#   lion1.sh OUT.wav
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
(($# == 1)) || die "usage: lion1.sh OUT.wav"
work=$(mktemp -d "$1.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The voice rises for 0.4 s and falls for 0.6 s, with a growl an octave below. Each
# sweep lasts a whole number of cycles (mean frequency x length), so the second part
# starts at the phase where the first ended and the join is seamless.
soxr -r "$RATE" -c 2 -n -c 1 "${FLOAT[@]}" "$work/rise.wav" synth 0.4 sawtooth 110:200 sawtooth 55:100 remix 1v0.7,2v0.3
soxr -r "$RATE" -c 2 -n -c 1 "${FLOAT[@]}" "$work/fall.wav" synth 0.6 sawtooth 200:140 sawtooth 100:70 remix 1v0.7,2v0.3

# The tremolo rolls the "rrr"; the two peaks shape an "ow" vowel.
soxr "$work/rise.wav" "$work/fall.wav" "${FLOAT[@]}" "$work/cat.wav" \
  gain -14 tremolo 26 70 lowpass 2400 equalizer 700 1.2q +7 equalizer 1300 2q +3 \
  fade h 0.06 fade q 0 1.0 0.22
finish "$work/cat.wav" "$1" -2
