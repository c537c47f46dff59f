#!/usr/bin/env bash
# Renders a score (see README.md for the format) into a 16-bit mono WAV file.
#   score.sh SCORE OUT.wav
# Each voice is laid out note after note, every note exactly its length in samples, so
# the voices stay in step to the sample and the whole piece is exactly `length` beats.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/instruments.sh"

(($# == 2)) || die "usage: score.sh SCORE OUT.wav"
score=$1
out=$2
[[ -r $score ]] || die "cannot read $score"

# The parser checks the score and turns it into a plan of one line per step:
#   peak DB | voice NAME INSTRUMENT DB | note SAMPLES FREQ[,FREQ...] | rest SAMPLES
plan=$(awk -v rate="$RATE" -v file="$score" '
  function fail(msg) { printf "sounds: %s:%d: %s\n", file, FNR, msg > "/dev/stderr"; failed = 1; exit 1 }
  function freq(name,   m, pc, acc, oct) {
    if (!match(name, /^[A-G](#|b)?-?[0-9]$/)) fail("not a note name: " name)
    pc = index("C D EF G A B", substr(name, 1, 1)) - 1
    acc = substr(name, 2, 1); acc = acc == "#" ? 1 : acc == "b" ? -1 : 0
    oct = substr(name, acc == 0 ? 2 : 3) + 0
    m = 12 * (oct + 1) + pc + acc
    return sprintf("%.4f", 440 * 2 ^ ((m - 69) / 12))
  }
  function close_bar() {
    if (bar > 0 && bar != meter) fail(sprintf("bar %d of voice %s has %g beats, not %g", bars + 1, name, bar, meter))
    if (bar > 0) bars++
    bar = 0
  }
  function close_voice() {
    if (name == "") return
    close_bar()
    if (total != span) fail(sprintf("voice %s has %g beats, not %g", name, total, span))
  }
  { sub(/(^|[ \t])#.*/, "") }   # a comment starts a word; "F#4" is a note
  NF == 0 { next }
  $1 == "tempo"  { tempo = $2; beat = 60 * rate / tempo
                   if (tempo <= 0 || beat != int(beat)) fail("a beat at tempo " tempo " is not a whole number of samples")
                   next }
  $1 == "meter"  { meter = $2 + 0; next }
  $1 == "length" { span = $2 + 0; next }
  $1 == "peak"   { print "peak", $2; next }
  $1 == "voice"  { close_voice()
                   if (!beat || !meter || !span) fail("tempo, meter and length come before the first voice")
                   if (NF != 4) fail("expected: voice NAME INSTRUMENT DB")
                   name = $2; total = 0; bar = 0; bars = 0
                   print "voice", $2, $3, $4; next }
  {
    if (name == "") fail("notes before the first voice")
    # "*N" at the end of a line plays the line N times.
    times = 1; last = NF
    if ($NF ~ /^\*[0-9]+$/) { times = substr($NF, 2) + 0; last = NF - 1 }
    for (k = 0; k < times * last; k++) {
      i = k % last + 1
      if ($i == "|") { close_bar(); continue }
      if (split($i, ev, ":") != 2 || ev[2] !~ /^[0-9]*\.?[0-9]+$/) fail("expected NOTE:BEATS, got " $i)
      n = ev[2] * beat
      if (n <= 0 || n != int(n)) fail($i " is not a whole number of samples long")
      bar += ev[2]; total += ev[2]
      if (ev[1] == "r") { print "rest", n; continue }
      c = split(ev[1], notes, "+"); f = ""
      for (j = 1; j <= c; j++) f = f (j > 1 ? "," : "") (notes[j] == "x" ? 440 : freq(notes[j]))
      print "note", n, f
    }
  }
  END { if (failed) exit 1; close_voice(); if (name == "") fail("no voice") }
' "$score") || exit 1

work=$(mktemp -d "${out}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

peak=-1
voices=()      # voice files
gains=()       # voice levels in dB
instrument=""
parts=()       # note files of the current voice

flush_voice() {
  ((${#parts[@]} > 0)) || return 0
  local file=$work/voice${#voices[@]}.wav
  if ((${#parts[@]} == 1)); then cp "${parts[0]}" "$file"; else soxr "${parts[@]}" "${FLOAT[@]}" "$file"; fi
  voices+=("$file")
  parts=()
}

while read -r kind a b c; do
  case $kind in
    peak) peak=$a ;;
    voice)
      flush_voice
      declare -F "inst_$b" >/dev/null || die "$score: voice $a: no instrument '$b' (see instruments.sh)"
      instrument=$b
      gains+=("$c")
      ;;
    rest | note)
      # Repeated notes (most of the rhythm section) are rendered once.
      key="$instrument-$kind-$a-${b:-}"
      file=$work/${key//[,.]/_}.wav
      if [[ ! -e $file ]]; then
        if [[ $kind == rest ]]; then silence "$file" "$a"; else IFS=, read -ra freqs <<<"$b"; "inst_$instrument" "$file" "$a" "${freqs[@]}"; fi
      fi
      parts+=("$file")
      ;;
  esac
done <<<"$plan"
flush_voice

# Voice levels are scaled to sum to one so the mix itself cannot clip; finish then sets
# the peak level.
read -ra factors < <(awk -v g="${gains[*]}" 'BEGIN {
  n = split(g, d, " "); for (i = 1; i <= n; i++) { f[i] = 10 ^ (d[i] / 20); s += f[i] }
  for (i = 1; i <= n; i++) printf "%.6f ", f[i] / s; print "" }')
mix=()
for i in "${!voices[@]}"; do mix+=(-v "${factors[$i]}" "${voices[$i]}"); done
if ((${#voices[@]} == 1)); then
  finish "${voices[0]}" "$out" "$peak"
else
  soxr -m "${mix[@]}" "${FLOAT[@]}" "$work/mix.wav"
  finish "$work/mix.wav" "$out" "$peak"
fi
