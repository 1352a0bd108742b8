#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get, starts Quindrelo as the desktop menu does
# (the Exec line of its desktop entry) for a new user under a private X server, and checks that
# the catalogue lives in that user's data folder and survives the end of the run. Removes the
# package again at the end, whatever happened. Debian 12, as root.
#
#   bash tools/deb-check.sh [DISPLAY]      (default :97; a screenshot goes to build/deb-check.png)
set -euo pipefail
cd "$(dirname "$0")/.."
display=${1:-:97}
id=example.quindrelo.Quindrelo

bash tools/install-deps.sh xdotool openbox imagemagick
# The package is a release build: one made for the tests is refused by cpack.
QUINDRELO_CMAKE_ARGS="${QUINDRELO_CMAKE_ARGS:-} -DQUINDRELO_TEST_BUILD=OFF" bash tools/build.sh
(cd build && rm -f quindrelo_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build/quindrelo_*.deb)
echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends Recommends

user_home=$(mktemp -d)
cleanup() {
  set +e
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quindrelo >/dev/null
  rm -rf "$user_home"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
echo "== installed: $(dpkg-query -W -f='${Package} ${Version}' quindrelo)"
desktop-file-validate /usr/share/applications/$id.desktop
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml >/dev/null
quindrelo --version

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp &
x_pid=$!
sleep 1
DISPLAY=$display openbox &
wm_pid=$!
sleep 1

# As the menu starts it: the desktop entry's Exec line, in a new user's session.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/$id.desktop)
data="$user_home/.local/share/Quindrelo"
env -i HOME="$user_home" PATH=/usr/bin:/bin DISPLAY="$display" sh -c "exec $exec_line" &
program_pid=$!

wait_for_window() { # title pattern
  for _ in $(seq 1 50); do
    DISPLAY=$display xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "no window '$1'"; return 1
}
# A new user has no settings yet: the start says so once, and the user confirms.
wait_for_window '^Error'
for _ in $(seq 1 20); do
  DISPLAY=$display xdotool search --name '^Error' >/dev/null 2>&1 || break
  DISPLAY=$display xdotool key Return >/dev/null 2>&1 || true
  sleep 0.5
done
wait_for_window '^Quindrelo$'
sleep 1
DISPLAY=$display import -window root build/deb-check.png
echo "== data folder while running:"
ls -la "$data"
[ -f "$data/forgen.dll" ] && [ -f "$data/series.dll" ] && [ -d "$data/@" ]
[ "$(stat -c %a "$data")" = 700 ]

kill -TERM "$program_pid"
wait "$program_pid"
program_pid=
echo "== data folder after the run:"
ls -la "$data"
[ ! -e "$data/@" ] && [ -f "$data/DaZoveri.ini" ]
# Nothing was written where the package installed it.
dpkg --verify quindrelo
[ "$(ls -A /usr/share/quindrelo | tr '\n' ' ')" = "forgen.dll series.dll " ]
[ ! -e /usr/bin/@ ] && [ ! -e /usr/bin/DaZoveri.ini ] && [ ! -e /usr/bin/series.dll ]
echo "== the package installs, starts from its menu entry and keeps the catalogue in $data"
