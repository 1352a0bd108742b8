#!/usr/bin/env bash
# The end of a run on a large catalogue (10,000 series, 2,000 with 64 KB pictures; series.dll
# 133 MB): the time from SIGTERM to the program's exit, once with nothing changed and once with one
# row changed, each paired with its floor, `openssl enc -rc4` sealing the same plain catalogue and
# syncing it. Ours and the floor alternate (A B A B); each line ends with the median ratio and its
# spread over the pairs. The program runs under the offscreen platform: no display is needed.
# Usage: bench/scripts/close-vs-openssl.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pairs=${2:-5}
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$build/program" "$work/pf"
"$work/pf/quindrelo-cli" demo "$work/pf" --series 10000 --pictures 2000 --force >/dev/null
printf '[General]\r\nLang=1\r\n' > "$work/settings.ini"
"$work/pf/quindrelo-cli" seal settings "$work/settings.ini" "$work/pf/DaZoveri.ini"
"$work/pf/quindrelo-cli" unseal series "$work/pf/series.dll" "$work/plain.mdb" >/dev/null
key=cb72ea11c07d7ab8191bee83b6233b98 # the series pass phrase's 128-bit key

. "$(dirname "$0")/alternate.sh"

now() { date +%s.%N; }

# Seconds from SIGTERM to exit of one run; "changed" changes one row first.
close_time() {
  QT_QPA_PLATFORM=offscreen "$work/pf/quindrelo" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -f "$work/pf/@/series.mdb" ] && break; sleep 0.1; done
  sleep 3 # the window is shown and idle
  if [ "$1" = changed ]; then
    sqlite3 "$work/pf/@/series.mdb" "UPDATE serie SET ano = ano + 1 WHERE PK = 1"
  fi
  local start
  start=$(now)
  kill -TERM "$pid"
  wait "$pid"
  echo "$(now) - $start" | bc
}

floor_time() {
  local start
  start=$(now)
  openssl enc -rc4 -provider legacy -provider default -K "$key" -nosalt -in "$work/plain.mdb" -out "$work/floor.sealed"
  sync -f "$work/floor.sealed"
  echo "$(now) - $start" | bc
}

close_time unchanged >/dev/null # the first run may bring the genre names into the saved language
for mode in unchanged changed; do
  ratios=()
  for _ in $(seq 1 "$pairs"); do
    ours=$(close_time "$mode")
    floor=$(floor_time)
    ratios+=("$(echo "$ours / $floor" | bc -l)")
    printf '%s: ours %.3f s, floor %.3f s\n' "$mode" "$ours" "$floor" >&2
  done
  report "close, $mode catalogue vs openssl re-seal" "${ratios[@]}"
done
