# Sourced by the comparison scripts that time whole processes: ours and its floor run in turn
# (A B A B ...), and the last line gives the median of the pairs' ratios and their spread:
#   LABEL: ratio MEDIAN [MIN-MAX] over N pairs
# The programs themselves compare in-process where ours is timed in-process (--compare).

# Wall seconds of a command (its output dropped).
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# report LABEL RATIO...
report() {
  local label=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v label="$label" '
    { r[NR] = $1 }
    END {
      median = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%s: ratio %.2f [%.2f-%.2f] over %d pairs\n", label, median, r[1], r[NR], NR
    }'
}

# alternate LABEL PAIRS OURS FLOOR [PREPARE]: OURS, FLOOR and PREPARE are commands (functions);
# PREPARE runs untimed before each timed run.
alternate() {
  local label=$1 pairs=$2 ours=$3 floor=$4 prepare=${5:-true} a b ratios=()
  $prepare && $ours >/dev/null 2>&1 && $prepare && $floor >/dev/null 2>&1 # warm-up
  for i in $(seq 1 "$pairs"); do
    $prepare
    a=$(seconds_of $ours)
    $prepare
    b=$(seconds_of $floor)
    ratios+=("$(echo "$a / $b" | bc -l)")
    printf '%s: pair %d: ours %.3f s, floor %.3f s\n' "$label" "$i" "$a" "$b" >&2
  done
  report "$label" "${ratios[@]}"
}
