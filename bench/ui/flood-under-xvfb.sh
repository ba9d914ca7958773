#!/usr/bin/env bash
# End-to-end flood: `cat` of a 32 MiB file (plain, SGR-coloured, UTF-8) in a VornTerm pane, in st
# and in xterm on the same Xvfb display (the two given the grid of VornTerm's pane), timed from
# inside the shell until cat returns. Prints MB/s for each and VornTerm's time against st's, the
# best round and the median of the rounds' ratios; given bench_ui_flood as well, then measures how
# the window keeps repainting and taking keys during the same floods.
#   [ROUNDS=3] bench/ui/flood-under-xvfb.sh build/app/vornterm [build/bench/ui/bench_ui_flood]
set -euo pipefail

vornterm=$(readlink -f "${1:?path to the vornterm executable}")
flood_bench=${2:+$(readlink -f "$2")}
rounds=${ROUNDS:-3}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s '-screen 0 1280x800x24' "$0" "$@"
fi
for tool in xdotool st xterm; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (stterm, xterm, xdotool)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true' EXIT
size=$((32 * 1024 * 1024))

python3 - "$work" "$size" <<'PY'
import sys, random
work, size = sys.argv[1], int(sys.argv[2])
random.seed(3)
def fill(name, line):
    with open(f"{work}/{name}", "w", encoding="utf-8") as f:
        written = 0
        i = 0
        while written < size:
            text = line(i) + "\n"
            f.write(text)
            written += len(text.encode("utf-8"))
            i += 1
fill("plain", lambda i: f"{i:08d} " + "the quick brown fox jumps over the lazy dog 0123456789 abcdef")
fill("coloured", lambda i: "".join(f"\x1b[{31 + (i + k) % 7}m{w}\x1b[0m " for k, w in
                                   enumerate("the quick brown fox jumps over lazy dog".split())))
fill("utf8", lambda i: "Çalışkan öğrenciler şimşek gibi koşar — 日本語のテキスト ∑ ≠ ∞ " + str(i))
PY

cat > "$work/run.sh" <<'SH'
#!/bin/sh
stty size > "$1.$2.size" 2>/dev/null
start=$(date +%s%N)
cat "$1"
end=$(date +%s%N)
echo $(( (end - start) / 1000000 )) > "$1.$2.ms"
SH

wait_for() { # file, seconds
  local i=0
  while [ ! -s "$1" ] && [ $i -lt $(($2 * 10)) ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$1" ]
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/rt" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"

"$vornterm" >"$work/vornterm.log" 2>&1 &
app=$!
# The studio's title carries more than the name, and the application also owns unmapped helper
# windows (the tray's among them) with the bare name: ask for the mapped top-level of this process.
studio=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" --class '^vornterm$' | head -1) ||
  true
[ -n "$studio" ] || { echo "vornterm: no window within 60 s"; cat "$work/vornterm.log"; exit 1; }
xdotool windowfocus --sync "$studio"
sleep 1.5
# VornTerm and st take turns, so that load from elsewhere on the machine hits both alike; the
# best of the rounds counts. xterm, far slower, runs once.
for round in $(seq "$rounds"); do
  for kind in plain coloured utf8; do
    xdotool windowfocus --sync "$studio"
    xdotool type --delay 5 "sh $work/run.sh $work/$kind vornterm.$round"
    xdotool key Return
    wait_for "$work/$kind.vornterm.$round.ms" 300 || { echo "vornterm: $kind timed out"; exit 1; }
    xdotool type --delay 5 "clear"
    xdotool key Return
    sleep 0.5
    # st exits with an error once its shell has gone; the timing file tells whether cat finished.
    # st gets the grid of VornTerm's pane, so that both keep the same screen up to date.
    read -r rows cols < "$work/$kind.vornterm.$round.size" || { rows=28; cols=100; }
    st -g "${cols}x${rows}" -e sh "$work/run.sh" "$work/$kind" "st.$round" 2>/dev/null || true
  done
done
kill "$app"; wait "$app" 2>/dev/null || true; app=
for kind in plain coloured utf8; do
  read -r rows cols < "$work/$kind.vornterm.1.size" || { rows=28; cols=100; }
  xterm -geometry "${cols}x${rows}" -e sh "$work/run.sh" "$work/$kind" xterm.1 2>/dev/null || true
done

best() { cat "$work/$1".*.ms | sort -n | head -1; }
# The median over the rounds of vornterm/st within a round: the two ran back to back there, so a
# busy moment of the machine weighs on both sides of each ratio.
paired() {
  for round in $(seq "$rounds"); do
    awk -v a="$(cat "$work/$1.vornterm.$round.ms")" -v b="$(cat "$work/$1.st.$round.ms")" \
      'BEGIN { print a / b }'
  done | sort -g | awk '{ r[NR] = $1 } END { printf "%.2f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}
mbps() { awk -v b="$size" -v ms="$1" 'BEGIN { printf "%.1f", (b / 1048576) / (ms / 1000) }'; }
echo "best of $rounds rounds (xterm: 1), st and xterm on VornTerm's grid of $(cat "$work/plain.vornterm.1.size"):"
for kind in plain coloured utf8; do
  v=$(best "$kind.vornterm"); s=$(best "$kind.st"); x=$(best "$kind.xterm")
  printf '%-8s vornterm %6d ms (%s MB/s)  st %6d ms (%s MB/s)  xterm %6d ms (%s MB/s)  vornterm/st %.2f\n' \
    "$kind" "$v" "$(mbps "$v")" "$s" "$(mbps "$s")" "$x" "$(mbps "$x")" \
    "$(awk -v a="$v" -v b="$s" 'BEGIN { print a / b }')"
  echo "         all rounds: vornterm $(cat "$work/$kind".vornterm.*.ms | tr '\n' ' ')  st $(cat "$work/$kind".st.*.ms | tr '\n' ' ')"
  echo "         median of the rounds' vornterm/st: $(paired "$kind")"
done

if [ -n "$flood_bench" ]; then
  echo "responsiveness during the flood (keys typed with xdotool, timed to the program in the pane):"
  "$flood_bench" "$work" plain coloured utf8 2>/dev/null
fi
