#!/usr/bin/env bash
# Builds the update description fuzz target with clang (libFuzzer + AddressSanitizer + UBSan)
# and runs it.
#   tools/fuzz/run-update-fuzzer.sh [SECONDS] [extra libFuzzer options...]
# Needs clang and libclang-rt (Debian: clang-14 libclang-rt-14-dev) and a configured build/
# (for the generated headers). Work files go to build-fuzz/update; crashes there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true

out=build-fuzz/update
mkdir -p "$out/corpus"
[ -f build/generated/update/UpdateBuildSettings.h ] || cmake -S . -B build >/dev/null
CXX=${CXX:-$(command -v clang++-14 || command -v clang++)}
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
# shellcheck disable=SC2046
$CXX $flags -Isrc -Ibuild/generated $(pkg-config --cflags Qt6Core) \
  src/update/UpdateDescription.cpp src/update/VersionNumber.cpp src/update/ProgramFiles.cpp \
  src/update/DescriptionSignature.cpp tools/fuzz/update_description_fuzzer.cpp \
  $(pkg-config --libs Qt6Core libcrypto) -o "$out/update_description_fuzzer"

# Seeds: a full description and a signed one.
digest=$(printf 'a%.0s' $(seq 64))
printf '[update]\nformat=1\nversion=1.0.1.0\ndate=12/12/2026\ntime=21:40\nrestart=yes\n\n[file:quindrelo]\nsize=10\nsha256=%s\nexecutable=yes\n\n[cabinet:x.cab]\nsize=3\nsha256=%s\nunpacked=3\nentry=3,%s,a/b.txt\n\n[actions]\ndelete=old\n\n[whatsnewEN]\nNew\n\n[eulaSP]\nLicencia\n' \
  "$digest" "$digest" "$digest" > "$out/corpus/seed-full.inf"
{ cat "$out/corpus/seed-full.inf"; printf '[signature]\ned25519=%s\n' "$(head -c 64 /dev/zero | base64 -w0)"; } \
  > "$out/corpus/seed-signed.inf"

exec "$out/update_description_fuzzer" "$out/corpus" -dict=tools/fuzz/update.dict -max_len=8192 \
  -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" -artifact_prefix="$out/" "$@"
