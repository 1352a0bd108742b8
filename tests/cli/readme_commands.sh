#!/usr/bin/env bash
# Runs every quindrelo-cli command that README.md shows (the indented lines that start with
# "quindrelo-cli"), in the order they are written, as a reader would after a fresh build: from a
# scratch folder whose build/program is a new program folder. A command that fails fails the test.
#
# What a reader fills in themselves is filled in here, and nothing else is changed:
# - "# ..." at the end of a line is a remark; of an optional "[a|b]" the first choice is taken
#   (so every option the README names runs once);
# - /tmp/ is the scratch folder's tmp/ (the test leaves nothing behind);
# - synopsis.rtf, first.txt and second.txt are files of the reader's: a small RTF and two
#   passwords;
# - a backup's name (YYYY-MM-DD_hh-mm-ss) is the newest one that `backups` listed;
# - OLD_FOLDER is an earlier installation: the Access files of the shared corpus (the line is
#   skipped, saying so, where the corpus is absent);
# - ~/.local/share/Quindrelo is a scratch data folder;
# - the show database is the tests' loopback stand-in (LOOKUP_STANDIN), never the real service.
#
# Usage: readme_commands.sh QUINDRELO_CLI README.md SHARED_DIR LOOKUP_STANDIN
set -euo pipefail

cli=$(realpath "$1")
readme=$(realpath "$2")
shared=$3
standin=$(realpath "$4")

scratch=$(mktemp -d)
cd "$scratch"
# The stand-in serves until its standard input closes: a FIFO held open by this script.
mkfifo standin.in
"$standin" <standin.in >standin.out 2>/dev/null &
exec 3>standin.in
trap 'exec 3>&-; wait; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s standin.out ] && break; sleep 0.1; done
QUINDRELO_LOOKUP_URL=$(head -1 standin.out)
[ -n "$QUINDRELO_LOOKUP_URL" ] || { echo "the lookup stand-in did not start" >&2; exit 1; }
export QUINDRELO_LOOKUP_URL
mkdir -p bin tmp home/.local/share/Quindrelo
ln -s "$cli" bin/quindrelo-cli
export PATH="$scratch/bin:$PATH" HOME="$scratch/home"
quindrelo-cli init build/program >/dev/null

printf '{\\rtf1\\ansi {\\b A} synopsis.\\par}\n' >synopsis.rtf
printf 'correct horse battery\n' >first.txt
printf 'staple 2 more words\n' >second.txt
export QUINDRELO_TEST_PASSWORD_COST=cheap # honoured by a test build only: the derivation is not timed here

commands=$(grep -E '^ {4,}quindrelo-cli( |$)' "$readme" | sed -E 's/^ +//; s/[[:space:]]+#.*$//; s/\[([^]|]*)(\|[^]]*)?\]/\1/g')
[ -n "$commands" ] || { echo "README.md shows no quindrelo-cli command" >&2; exit 1; }

ran=0
while IFS= read -r command; do
  command=${command//\/tmp\//$scratch/tmp/}
  command=${command//\~\//$HOME/}
  if [[ $command =~ [0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2} ]]; then
    newest=$(quindrelo-cli backups build/program | awk 'NR == 1 { print $1 }')
    [ -n "$newest" ] || { echo "no backup to restore for: $command" >&2; exit 1; }
    command=${command//${BASH_REMATCH[0]}/$newest}
  fi
  if [[ $command == *OLD_FOLDER* ]]; then
    if [ ! -f "$shared/corpus/mdb/legacy-catalogue.mdb" ]; then
      echo "skipped (the shared Access corpus is absent): $command"
      continue
    fi
    mkdir -p old
    cp "$shared/corpus/mdb/legacy-forgen.mdb" old/forgen.mdb
    cp "$shared/corpus/mdb/legacy-catalogue.mdb" old/series.mdb
    command=${command//OLD_FOLDER/old}
  fi
  echo "\$ $command"
  # Words split and quotes taken as the shell a reader types into would.
  eval "words=($command)"
  if ! "${words[@]}" >output.txt 2>&1; then
    cat output.txt >&2
    echo "README command failed: $command" >&2
    exit 1
  fi
  ran=$((ran + 1))
done <<<"$commands"
echo "ran $ran README commands"
