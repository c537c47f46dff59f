# The instruments a score can name; sourced by score.sh after lib.sh.
# Each is called as inst_NAME OUT SLOT FREQ... and must write exactly SLOT samples.
# Unpitched instruments get a frequency too (from the note name) and may ignore it.

# Soft wooden mallet: a round fundamental with a quickly fading fourth partial for the
# knock, like a small marimba. Carries the melodies.
inst_marimba() {
  tone "$1" "$2" sine 130 900 0 "1:1:9 4:0.3:120 10:0.04:160" "${@:3}"
}

# Gentle plucked chord for the off-beats: triangle waves have only weak upper
# harmonics, so the chord sits behind the melody.
inst_pluck() {
  tone "$1" "$2" triangle 90 1300 9000 "1:1:14 2:0.25:30" "${@:3}"
}

# Round bass: the second harmonic lets the line be heard on small speakers.
inst_bass() {
  tone "$1" "$2" sine 130 1300 0 "1:1:6 2:0.45:14 3:0.12:25" "${@:3}"
}

# Soft shaker: a short burst of high noise.
inst_shaker() {
  local out=$1 slot=$2 len
  len=$(samples 0.06)
  ((len < slot)) || len=$slot
  soxr -r "$RATE" -c 1 -n "${FLOAT[@]}" "$out" \
    synth "${len}s" whitenoise synth "${len}s" exp amod 2.5 0 0 0 100 \
    gain -8 highpass 5000 lowpass 11000 fade h 44s "${len}s" 220s pad 0 "$((slot - len))s"
}

# Soft kick: a low sine falling in pitch, more a heartbeat than a drum.
inst_kick() {
  local out=$1 slot=$2 len
  len=$(samples 0.16)
  ((len < slot)) || len=$slot
  soxr -r "$RATE" -c 1 -n "${FLOAT[@]}" "$out" \
    synth "${len}s" sine 150/48 synth "${len}s" exp amod 0.9 0 0 0 100 \
    fade h 44s "${len}s" 660s pad 0 "$((slot - len))s"
}

# Sleigh bell: a cluster of high inharmonic partials above the note (around F#7) that
# dies away fast; alternating two notes keeps a run of them from sounding like a beep.
inst_sleighbell() {
  local len
  len=$(samples 0.12)
  tone "$1" "$2" sine 22 600 "$len" "1:1:120 1.31:0.8:140 1.73:0.6:150 2.21:0.4:170" "${@:3}"
}

# Chime: a small bell whose slightly inharmonic upper partials ring over the
# fundamental. It dies away fairly soon, so the last note of a jingle sounds finished.
inst_chime() {
  tone "$1" "$2" sine 44 3000 0 "1:1:24 2.76:0.4:50 5.4:0.15:90" "${@:3}"
}

# A round, deep "ho": a buzzy tone whose pitch drops (linearly: sox renders a falling
# exponential sawtooth sweep as a flat line), shaped by two peaks near the
# resonances of an "o" vowel. It sounds like a jolly voice without saying a word.
inst_ho() {
  local out=$1 slot=$2 freq=$3 len
  len=$(samples 0.32)
  ((len < slot)) || len=$slot
  soxr -r "$RATE" -c 1 -n "${FLOAT[@]}" "$out" \
    synth "${len}s" sawtooth "$freq:$(calc "$freq * 0.82")" synth "${len}s" exp amod 0.2 0 0 0 100 \
    gain -14 lowpass 1200 equalizer 480 1q +8 equalizer 850 2q +3 \
    fade h 880s "${len}s" 2600s pad 0 "$((slot - len))s"
}
