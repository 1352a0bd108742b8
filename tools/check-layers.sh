#!/usr/bin/env bash
# Checks the layer rule: a file under src/ includes headers of its own layer or of a lower one,
# always written from the include root src/ ("data/Dataset.h"). Exits 1 and lists every breach.
#
#   platform, rtf                 0   (no project includes)
#   app, lang                     1   lang is the language data, beside app
#   data, update                  2   update: descriptions, downloads, the updater
#   lookup, report, ui/art,       3   lookup: the online show database; report: statistics and
#     ui/texts                        the printable catalogue
#   cli, ui/widgets               4
#   ui/editors, ui/commands,      5   ui/stats: the statistics window; ui/lookup: the show
#     ui/update, ui/stats,            database's lookup dialog
#     ui/lookup
#   ui                            6   the windows
#   main.cpp                      7   the program
#
# Two layers of the same rank do not include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

layer_of() { # src-relative path -> layer name
  case "$1" in
    ui/*/*) echo "${1%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo main ;;
  esac
}
rank_of() {
  case "$1" in
    platform | rtf) echo 0 ;;
    app | lang) echo 1 ;;
    data | update) echo 2 ;;
    lookup | report | ui/art | ui/texts) echo 3 ;;
    cli | ui/widgets) echo 4 ;;
    ui/editors | ui/commands | ui/update | ui/stats | ui/lookup) echo 5 ;;
    ui) echo 6 ;;
    main) echo 7 ;;
    *) echo "" ;;
  esac
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  path=${file#src/}
  layer=$(layer_of "$path")
  rank=$(rank_of "$layer")
  [ -n "$rank" ] || { fail "$file: folder of no known layer (add it to tools/check-layers.sh)"; continue; }
  while IFS=: read -r line header; do
    case "$header" in *.moc) continue ;; esac
    # A header that the build generates from a template beside it ("app/Version.h" from
    # src/app/Version.h.in) belongs to the template's layer.
    if [ ! -f "src/$header" ] && [ ! -f "src/$header.in" ]; then
      fail "$file:$line: \"$header\" is not a path from src/ (write it with its layer, e.g. \"data/Dataset.h\")"
      continue
    fi
    target=$(layer_of "$header")
    [ "$target" = "$layer" ] && continue
    target_rank=$(rank_of "$target")
    if [ -z "$target_rank" ] || [ "$target_rank" -ge "$rank" ]; then
      fail "$file:$line: $layer (rank $rank) includes \"$header\" of $target (rank ${target_rank:-?})"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

if ((failures)); then
  echo "check-layers: $failures include(s) break the layer rule (README, Layout)" >&2
  exit 1
fi
echo "check-layers: every include under src/ follows the layer rule"
