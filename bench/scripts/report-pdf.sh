#!/usr/bin/env bash
# The printable catalogue of 1,000 series with pictures and synopses as a PDF (time, pages, peak
# memory), then Qt's own QTextDocument::print of the same HTML, each in a process of its own so
# that each peak is its own; the last line compares the time per page.
# Usage: bench/scripts/report-pdf.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
run() {
  "$build/bench/bench_report" --benchmark_filter="$1" 2>/dev/null | grep -E "^BM_"
}
ours=$(run Pdf)
qt=$(run QtPrint)
echo "$ours"
echo "$qt"
per_page() { sed -E 's/.*ms_per_page=([0-9.]+)m?.*/\1/' <<<"$1"; }
awk -v a="$(per_page "$ours")" -v b="$(per_page "$qt")" \
  'BEGIN { printf "per page: ours %.2f ms, QTextDocument::print %.2f ms, ratio %.2f\n", a, b, a / b }'
