#!/usr/bin/env bash
# Builds the RTF reader fuzz target with clang (libFuzzer + AddressSanitizer + UBSan) and runs it.
#   tools/fuzz/run-rtf-fuzzer.sh [SECONDS] [extra libFuzzer options...]
# Needs clang and libclang-rt (Debian: clang-14 libclang-rt-14-dev). Work files go to
# build-fuzz/ in the project; crashes are written there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true

out=build-fuzz
mkdir -p "$out/corpus"
CXX=${CXX:-$(command -v clang++-14 || command -v clang++)}
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
# shellcheck disable=SC2046
$CXX $flags -Isrc $(pkg-config --cflags Qt6Gui) \
  src/rtf/RtfParser.cpp src/rtf/RtfCodePage.cpp src/rtf/RtfReader.cpp src/rtf/RtfWriter.cpp \
  tools/fuzz/rtf_reader_fuzzer.cpp $(pkg-config --libs Qt6Gui) -o "$out/rtf_reader_fuzzer"

# Seeds: the shared corpus when it is there, and a few small documents.
shared=$(cd .. && pwd)/shared/corpus/rtf
[ -d "$shared" ] && cp -n "$shared"/*.rtf "$out/corpus/" 2>/dev/null || true
printf '{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 A;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1\\b x\\u269?\\par}' > "$out/corpus/seed-formats.rtf"
printf '{\\rtf1{\\uc2\\u-10179??\\u-8694??}{\\*\\x\\bin3 {}}\\trowd a\\cell b\\cell\\row}' > "$out/corpus/seed-unicode.rtf"

export QT_QPA_PLATFORM=offscreen
exec "$out/rtf_reader_fuzzer" "$out/corpus" -dict=tools/fuzz/rtf.dict -max_len=65536 \
  -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" -artifact_prefix="$out/" "$@"
