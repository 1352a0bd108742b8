# Sourced by the comparison scripts: a temporary folder $work holding a sealed catalogue of
# 10,000 series (2,000 with 64 KB pictures) and its plain database $work/series.mdb, and the
# small columns that the program reads for every row in $columns.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/program/quindrelo-cli" demo "$work" --series 10000 --pictures 2000 >/dev/null
"$build/program/quindrelo-cli" unseal series "$work/series.dll" "$work/series.mdb" >/dev/null
columns="PK, nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, episodios, classifica, iGenero"
