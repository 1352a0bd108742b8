#!/usr/bin/env bash
# Seals and unseals 256 MiB under a password (the program's own routines) against libsodium's
# secretstream over the same bytes in the same process (the floor), in alternated pairs. The key
# derivation is reported on its own line; the last line is the median ratio and its spread,
# ours (seal + unseal) over the floor's.
# Usage: bench/scripts/password-vs-secretstream.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=${1:-build}
pairs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An SQLite-looking head, as a catalogue has, then random bytes.
{ printf 'SQLite format 3\0'; head -c $(((256 << 20) - 16)) /dev/urandom; } > "$work/plain.bin"
"$build/bench/bench_password" "$work/plain.bin" "$pairs"
