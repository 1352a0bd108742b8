#!/usr/bin/env bash
# Kills a real run of the catalogue with SIGKILL at many points (after a post, in the middle of
# a post, in the middle of each seal, at random moments of the shutdown, in the middle of the
# next start's recovery) and checks after each kill that the next start shows every change the
# run had reported as posted and that every sealed file unseals. One program folder serves all
# trials, so later trials run on the history the earlier ones left.
# Usage: bench/scripts/crash-loop.sh [BUILD_DIR] [TRIALS] [CHANGES_PER_RUN] [SEED]
set -euo pipefail
build=${1:-build}
trials=${2:-200}
changes=${3:-8}
RANDOM=${4:-$$}
child="$build/tests/quindrelo-crash-child"
[[ -x $child ]] || { echo "no $child: build the target quindrelo-crash-child first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/program"
mkdir "$folder"
export QT_QPA_PLATFORM=offscreen
"$child" make "$folder" 30 8 2>/dev/null

pick_kill_point() {
  local post=$((RANDOM % changes + 1))
  case $((RANDOM % 12)) in
    0 | 1 | 2) echo "after-post:$post" ;;
    3 | 4 | 5) echo "during-post:$post:$((RANDOM % 4000))" ;;
    6) echo "during-seal:settings" ;;
    7) echo "during-seal:forgen" ;;
    8) echo "during-seal:series" ;;
    9) echo "shutdown:$((RANDOM % 30000))" ;;
    10) echo "during-recovery:$post" ;;
    *) echo "none" ;;
  esac
}

posted=0 lost=0 problems=0 planned=0 failed=0
declare -A by_kind
for ((trial = 1; trial <= trials; trial++)); do
  point=$(pick_kill_point)
  line=$("$child" trial "$folder" "$changes" "$point" "t$trial" 2>>"$work/stderr") || failed=$((failed + 1))
  p=$(sed -n 's/.* posted=\([0-9]*\).*/\1/p' <<<"$line")
  l=$(sed -n 's/.* lost=\([0-9]*\).*/\1/p' <<<"$line")
  q=$(sed -n 's/.* problems=\([0-9]*\).*/\1/p' <<<"$line")
  if [[ -z $p || -z $l || -z $q ]]; then
    echo "trial $trial ($point): no result: $line" >&2
    failed=$((failed + 1))
    continue
  fi
  posted=$((posted + p)) lost=$((lost + l)) problems=$((problems + q))
  [[ $line == *"killed=as-planned"* ]] && planned=$((planned + 1))
  kind=${point%%:*}
  by_kind[$kind]=$((${by_kind[$kind]:-0} + 1))
  if ((l > 0 || q > 0)); then echo "trial $trial: $line"; fi
done

echo "trials: $trials (killed where planned: $planned; the rest ended before the kill point)"
for kind in "${!by_kind[@]}"; do printf '  %-16s %d\n' "$kind" "${by_kind[$kind]}"; done
echo "changes posted: $posted"
echo "changes lost:   $lost"
echo "other problems: $problems (failed trials: $failed)"
echo "left in the program folder: $(cd "$folder" && ls | tr '\n' ' ')"
((lost == 0 && problems == 0 && failed == 0))
