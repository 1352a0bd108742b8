#!/usr/bin/env bash
# Seals and unseals one 256 MiB file with quindrelo-cli and with `openssl enc -rc4` (the legacy
# provider), same key, side by side; prints the best of several runs for each.
# Usage: bench/scripts/seal-vs-openssl.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cli="$build/program/quindrelo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((256 << 20)) /dev/urandom > "$work/plain.bin"
key=cb72ea11c07d7ab8191bee83b6233b98 # the series pass phrase's 128-bit key

best() { # best wall time in seconds of a command run 5 times
  local best=999 t
  for _ in 1 2 3 4 5; do
    sync
    /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1
    t=$(tail -1 "$work/time")
    best=$(echo "$t $best" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  echo "$best"
}

ours_seal=$(best "$cli" seal series "$work/plain.bin" "$work/ours.sealed")
ossl_seal=$(best openssl enc -rc4 -provider legacy -provider default -K "$key" -nosalt -in "$work/plain.bin" -out "$work/openssl.sealed")
cmp "$work/ours.sealed" "$work/openssl.sealed" && echo "identical output"
ours_unseal=$(best "$cli" seal series "$work/ours.sealed" "$work/ours.plain")
ossl_unseal=$(best openssl enc -d -rc4 -provider legacy -provider default -K "$key" -nosalt -in "$work/openssl.sealed" -out "$work/openssl.plain")

rate() { awk -v s="$1" 'BEGIN { printf "%.0f MB/s", 268.435456 / s }'; }
printf "seal:   quindrelo-cli %ss (%s)   openssl %ss (%s)\n" "$ours_seal" "$(rate "$ours_seal")" "$ossl_seal" "$(rate "$ossl_seal")"
printf "unseal: quindrelo-cli %ss (%s)   openssl %ss (%s)\n" "$ours_unseal" "$(rate "$ours_unseal")" "$ossl_unseal" "$(rate "$ossl_unseal")"
