#!/usr/bin/env bash
# Seals and unseals one 256 MiB file with quindrelo-cli and with `openssl enc -rc4` (the legacy
# provider), same key: whole processes on both sides, alternated, each line ending with the
# median ratio and its spread over the pairs.
# Usage: bench/scripts/seal-vs-openssl.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=${1:-build}
pairs=${2:-5}
. "$(dirname "$0")/alternate.sh"
cli="$build/program/quindrelo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((256 << 20)) /dev/urandom > "$work/plain.bin"
key=cb72ea11c07d7ab8191bee83b6233b98 # the series pass phrase's 128-bit key

ours_seal() { "$cli" seal series "$work/plain.bin" "$work/ours.sealed"; }
floor_seal() { openssl enc -rc4 -provider legacy -provider default -K "$key" -nosalt -in "$work/plain.bin" -out "$work/openssl.sealed"; }
ours_unseal() { "$cli" seal series "$work/ours.sealed" "$work/ours.plain"; }
floor_unseal() { openssl enc -d -rc4 -provider legacy -provider default -K "$key" -nosalt -in "$work/openssl.sealed" -out "$work/openssl.plain"; }

alternate "seal 256 MiB vs openssl" "$pairs" ours_seal floor_seal sync
cmp "$work/ours.sealed" "$work/openssl.sealed" && echo "identical output" >&2
alternate "unseal 256 MiB vs openssl" "$pairs" ours_unseal floor_unseal sync
