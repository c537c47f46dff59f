#!/usr/bin/env bash
# Renders one sound recipe and encodes it as MP3.
#   make-sound.sh --check SOUND_CHECK --kbps N --seconds MIN:MAX [--loop] RECIPE OUT.mp3
# RECIPE is a score (*.score, rendered by score.sh) or a sox script (*.sh, called with
# the WAV file to write). The MP3 is checked by SOUND_CHECK before it replaces OUT, so a
# failed build never leaves a wrong sound behind.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

check="" kbps="" seconds="" loop=()
while (($# > 2)); do
  case $1 in
    --check) check=$2; shift 2 ;;
    --kbps) kbps=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --loop) loop=(--loop); shift ;;
    *) die "make-sound.sh: unknown option $1" ;;
  esac
done
(($# == 2)) && [[ -n $check && -n $kbps && -n $seconds ]] ||
  die "usage: make-sound.sh --check SOUND_CHECK --kbps N --seconds MIN:MAX [--loop] RECIPE OUT.mp3"
recipe=$1
out=$2

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "${out}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

case $recipe in
  *.score) bash "$here/score.sh" "$recipe" "$work/sound.wav" ;;
  *.sh) bash "$recipe" "$work/sound.wav" ;;
  *) die "$recipe: a recipe is a .score or a .sh file" ;;
esac
[[ -s $work/sound.wav ]] || die "$recipe wrote no sound"
format=$(soxi -r "$work/sound.wav")/$(soxi -c "$work/sound.wav")/$(soxi -b "$work/sound.wav")
[[ $format == "$RATE/1/16" ]] || die "$recipe: expected 44100 Hz, mono, 16-bit; got $format (rate/channels/bits)"

# lame writes the LAME/Xing header by default; it records the encoder delay and padding
# so that gapless decoders give back exactly the samples that went in.
lame --quiet --noreplaygain --resample 44.1 -m m -b "$kbps" "$work/sound.wav" "$work/sound.mp3"
count=$(soxi -s "$work/sound.wav")
"$check" "$work/sound.mp3" --seconds "$seconds" --samples "$count" "${loop[@]}" || die "$out: rejected, see above"
mv -f "$work/sound.mp3" "$out"
echo "sounds: $(basename "$out"): $count samples ($(soxi -d "$work/sound.wav")), $kbps kbit/s"
