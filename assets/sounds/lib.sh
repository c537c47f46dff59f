# Shared helpers for the sound recipes; sourced, not run.
# Every sound is mono, 44.1 kHz. Intermediate files are 32-bit float so that sums of
# partials never clip before the final level is set.

RATE=44100

die() {
  echo "sounds: $*" >&2
  exit 1
}

# sox with a fixed random seed (the noise instruments render the same every build) and
# without dither (digital silence stays exactly zero).
soxr() {
  sox -R -D "$@"
}

# Float output format for intermediate files.
FLOAT=(-e floating-point -b 32)

# Prints the value of an arithmetic expression with enough digits for sox.
calc() {
  awk "BEGIN { printf \"%.6f\", $1 }"
}

# Converts seconds to a whole number of samples.
samples() {
  awk -v s="$1" -v r="$RATE" 'BEGIN { printf "%d", s * r + 0.5 }'
}

# tone OUT SLOT WAVE ATTACK RELEASE LENGTH PARTIALS FREQ...
#   Renders the notes FREQ... (Hz) sounding together into OUT, exactly SLOT samples long.
#   WAVE is a sox synth wave (sine, triangle, sawtooth...). PARTIALS is a list of
#   "ratio:level:decay" (frequency ratio to the note, relative level, decay in dB per
#   second). The sound lasts LENGTH samples at most (0: the whole slot), starts with an
#   ATTACK-sample fade-in and ends with a RELEASE-sample fade-out that reaches zero, so a
#   note always begins and ends on silence and notes can be laid end to end without clicks.
tone() {
  local out=$1 slot=$2 wave=$3 attack=$4 release=$5 length=$6 partials=$7
  shift 7
  (($# > 0)) || die "tone: no frequency given"
  local len=$slot
  if ((length > 0 && length < slot)); then len=$length; fi
  ((attack + release <= len)) || die "tone: attack and release are longer than the note ($len samples)"

  local -a synth=() decay=() mix=()
  local total channel=0 freq part ratio level rate
  total=$(awk -v p="$partials" -v n=$# 'BEGIN {
    c = split(p, parts, " "); s = 0
    for (i = 1; i <= c; i++) { split(parts[i], f, ":"); s += f[2] }
    print s * n }')
  for freq in "$@"; do
    for part in $partials; do
      IFS=: read -r ratio level rate <<<"$part"
      channel=$((channel + 1))
      synth+=("$wave" "$(calc "$freq * $ratio")")
      # An exp wave falling over its whole cycle drops by 2*100 dB, so a cycle of
      # 200/rate seconds gives the wanted dB per second; it must outlast the note.
      awk -v r="$rate" -v len="$len" -v sr="$RATE" 'BEGIN { exit !(r > 0 && 200 / r > len / sr) }' ||
        die "tone: decay $rate dB/s is too fast or not positive for a note of $len samples"
      decay+=(exp amod "$(calc "$rate / 200")" 0 0 0 100)
      # Levels are scaled so the sum of all partials of all notes stays within full scale.
      mix+=("${channel}v$(calc "$level / $total")")
    done
  done
  local remix
  remix=$(IFS=,; echo "${mix[*]}")
  soxr -r "$RATE" -c $channel -n -c 1 "${FLOAT[@]}" "$out" \
    synth "${len}s" "${synth[@]}" synth "${len}s" "${decay[@]}" remix "$remix" \
    fade h "${attack}s" "${len}s" "${release}s" pad 0 "$((slot - len))s"
}

# silence OUT SLOT: SLOT samples of digital silence.
silence() {
  soxr -r "$RATE" -c 1 -n "${FLOAT[@]}" "$1" trim 0 "$2s"
}

# finish IN OUT PEAK_DB: sets the peak level and writes the 16-bit WAV that gets encoded.
finish() {
  soxr "$1" -b 16 "$2" gain -n "$3"
}
