#!/usr/bin/env bash
# Builds the CSV and JSON import fuzz target with clang (libFuzzer + AddressSanitizer + UBSan)
# and runs it.
#   tools/fuzz/run-import-fuzzer.sh [SECONDS] [extra libFuzzer options...]
# Needs clang and libclang-rt (Debian: clang-14 libclang-rt-14-dev) and a configured build/:
# the import and the export are built instrumented, the layers below them are taken from
# build/ as they are. Work files go to build-fuzz/import; crashes there as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true

out=build-fuzz/import
mkdir -p "$out/corpus"
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build --target quindrelo_data quindrelo_lang_resources_1 >/dev/null
CXX=${CXX:-$(command -v clang++-14 || command -v clang++)}
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
resources=$(find build/src/lang -name 'qrc_quindrelo_lang_tables.cpp.o' | head -n1)
# shellcheck disable=SC2046
$CXX $flags -Isrc -Ibuild/generated $(pkg-config --cflags Qt6Core Qt6Sql) \
  src/data/CatalogueImport.cpp src/data/CatalogueExport.cpp tools/fuzz/catalogue_import_fuzzer.cpp \
  "$resources" build/src/data/libquindrelo_data.a build/src/data/access/libquindrelo_access.a \
  build/src/data/libquindrelo_data.a build/src/app/libquindrelo_app.a build/src/platform/libquindrelo_platform.a \
  build/src/lang/libquindrelo_lang.a $(pkg-config --libs Qt6Core Qt6Sql sqlite3 libcrypto libmdb) \
  -o "$out/catalogue_import_fuzzer"

# Seeds: a CSV and a JSON file as the export writes them, and a few hostile ones.
printf 'PK,nome_serie,nome_original,genero,ano,duracao,iFormato,formato,editor,temporadas,episodios,classifica,iGenero,sinopse\r\n1,"Acção, ""A""","",Drama,1999,45,1,DVD," RTP",2,24,100,3,"Linha\r\ndois"\r\n2,'"'"'=1+2,,,-999,,,,,,,,,\r\n' \
  > "$out/corpus/seed-export.csv"
printf '[\n  {\n    "PK": 1,\n    "nome_serie": "Ac\\u00e7\\u00e3o \\ud83d\\ude00",\n    "ano": -999,\n    "genero": "Drama,Com\xc3\xa9dia",\n    "editor": null,\n    "classifica": 1e2,\n    "sinopse": "a\\tb\\r\\n"\n  },\n  {"nome_serie": "J\\ud800x", "iFormato": [1, {"a": true}], "temporadas": 2.5}\n]\n' \
  > "$out/corpus/seed-export.json"
printf '7,A,,,1999' > "$out/corpus/seed-noheader.csv"

exec "$out/catalogue_import_fuzzer" "$out/corpus" -dict=tools/fuzz/import.dict -max_len=8192 \
  -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" -artifact_prefix="$out/" "$@"
