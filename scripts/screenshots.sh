#!/usr/bin/env bash
# Walks both front ends by keyboard on a virtual X server and saves a picture of every dialog
# to docs/screenshots/: the Windows program (build-win/win32/Wandeltag.exe under Wine) as
# win32-<dialog>.png and the Linux program (build/Wandeltag) as qt-<dialog>.png.
#
#   scripts/screenshots.sh            both front ends
#   scripts/screenshots.sh win32      only the Windows program (or: qt)
#
# Dialogs: selection (mode selection), sysmenu (its system menu; on Linux the context menu
# that holds the About item), about, rename and setdate (both job dialogs with the preview of
# a prepared folder), calculator, confirm (the rename job's question) and result. Keys go in
# through the X server (xdotool) as a user would type them; nothing is clicked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/docs/screenshots
which=${1:-all}

scripts/install-deps.sh xvfb xauth xdotool imagemagick wine wine64 fonts-wine openbox \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest libboost1.81-dev

export CCACHE_BASEDIR=/work CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ "$which" != qt ]; then
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build build-win --target Wandeltag -j2
fi
if [ "$which" != win32 ]; then
  [ -f build/CMakeCache.txt ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build build --target Wandeltag -j2
fi
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/Wandeltag-Bilder.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual screen of our own, on the first free display.
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

# A folder of photos and a note with known modification times (the program's home zone).
export TZ=Europe/Berlin
make_folder() {
  mkdir -p "$1"
  touch -d '2024-07-15 14:00:00' "$1/IMG_0815.jpg"
  touch -d '2024-07-15 14:05:12' "$1/IMG_0816.jpg"
  touch -d '2023-12-24 18:30:00' "$1/DSC01234.JPG"
  touch -d '2025-01-02 09:15:00' "$1/Notiz.txt"
}

# Waits up to $2 seconds (default 10) for a window titled exactly $1 (an extended regular
# expression; the C locale sees an umlaut as two bytes, so "Info .{1,2}ber"); prints its id.
wait_window() {
  local i
  for i in $(seq $((${2:-10} * 5))); do
    if xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n1 | grep .; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The screen as it is now, cut to what the windows cover.
shot() {
  sleep 1
  import -window root "$work/shot.png"
  convert "$work/shot.png" -trim +repage "$out/$1.png"
  echo "  $out/$1.png"
}

key() {
  xdotool key --delay 120 "$@"
  sleep 0.6
}

skip() {
  echo "  skipped $1: $2" >&2
}

# The About box, just asked for by $2; its picture, then Esc closes it.
about_box() {
  if wait_window 'Info .{1,2}ber Wandeltag' 5 >/dev/null; then
    shot "$1-about"
  else
    skip "$1-about" "$2 did not open it"
  fi
  key Escape
}

# The job dialogs, the calculator and the two boxes of a rename run. $1: the pictures' prefix,
# $2: the message boxes' caption, $3: how many times Shift+Tab goes from Start back to
# "Berechnen ..." in the set-date dialog (the Linux dialog's folder button sits behind Start
# in its tab order; the Windows dialog's last tab stop is "Berechnen ...").
walk_jobs() {
  local prefix=$1 box=$2 back=$3
  # OK with the first job chosen: the rename dialog, focus in its directory field.
  key Return
  if ! wait_window 'Dateiname aus Filedatum bilden' 5 >/dev/null; then
    skip "$prefix-rename, -confirm, -result, -setdate, -calculator" "no job dialog opens"
    return
  fi
  shot "$prefix-rename"
  # Enter in the directory field is Start: the question, then Ja and the result.
  key Return
  if wait_window "$box" 5 >/dev/null; then
    shot "$prefix-confirm"
    key alt+j
    if wait_window "$box" 5 >/dev/null; then
      shot "$prefix-result"
      key Return
    else
      skip "$prefix-result" "no result box"
    fi
  else
    skip "$prefix-confirm, -result" "no question after Start"
  fi
  wait_window 'Dateiname aus Filedatum bilden' 1 >/dev/null && key Escape
  # The second job: Down picks it, Enter opens it with the focus on Start.
  wait_window Programmauswahl 5 >/dev/null || return
  key Down Return
  if ! wait_window 'Filedatum aus Dateiname bilden' 5 >/dev/null; then
    skip "$prefix-setdate, -calculator" "the set-date dialog does not open"
    return
  fi
  shot "$prefix-setdate"
  local i
  for i in $(seq "$back"); do key shift+Tab; done
  key space
  if wait_window 'Berechnen der Korrekturzeit in Sekunden' 5 >/dev/null; then
    shot "$prefix-calculator"
    key Escape
  else
    skip "$prefix-calculator" "$back times Shift+Tab from Start, then Space, did not open it"
  fi
  key Escape
}

if [ "$which" != qt ]; then
  echo "Windows program under Wine"
  export WINEPREFIX=$root/build-win/wineprefix-screenshots WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's own words (system menu, Ja/Nein) in German, as on a German Windows. Wine takes
  # the language from the name alone; the C library need not have the locale.
  german=(env LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8)
  # Debian installs the 64-bit loader here; the "wine" wrapper would want wine32.
  wine_loader=/usr/lib/wine/wine64
  [ -x "$wine_loader" ] || wine_loader=wine
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "${german[@]}" wineboot -i >/dev/null 2>&1
  fi
  wineserver -w
  # Dialogs in Wine's Tahoma (its "MS Shell Dlg") and the frame symbols in its Marlett, which
  # this Wine finds only in the prefix's Fonts folder.
  for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
    [ -f "/usr/share/wine/fonts/$font" ] && cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  # Wine draws the frames and captions itself, as Windows would, with no window manager.
  "${german[@]}" "$wine_loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

  make_folder "$work/win32/Fotos"
  mkdir -p "$work/win32/settings"
  folder="Z:${work//\//\\}\\win32\\Fotos"
  # Settings from a stick: both job dialogs open on the prepared folder.
  printf '[Allg]\r\nVerz=%s\r\n[Tagwandel]\r\nVerz=%s\r\n' "$folder" "$folder" \
    >"$work/win32/settings/Wandeltag.ini"
  "${german[@]}" U3_APP_DATA_PATH="Z:${work//\//\\}\\win32\\settings" \
    "$wine_loader" "$root/build-win/win32/Wandeltag.exe" >/dev/null 2>&1 &
  pids+=($!)
  if ! w=$(wait_window Programmauswahl 60); then
    echo "screenshots.sh: the Windows program did not open its window" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$w"
  shot win32-selection
  key alt+space
  shot win32-sysmenu
  key i
  about_box win32 "the system menu's About item"
  walk_jobs win32 Wandeltag 1
  # Esc ends the program; the server goes with its last process.
  key Escape
  timeout 30 wineserver -w || true
fi

if [ "$which" != win32 ]; then
  echo "Linux program (Qt, xcb)"
  # A window manager gives the Qt dialogs their title bars.
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  make_folder "$work/qt/Fotos"
  mkdir -p "$work/qt/settings"
  printf '[Allg]\nVerz=%s\n[Tagwandel]\nVerz=%s\n' "$work/qt/Fotos" "$work/qt/Fotos" \
    >"$work/qt/settings/Wandeltag.ini"
  U3_APP_DATA_PATH="$work/qt/settings" QT_QPA_PLATFORM=xcb \
    "$root/build/Wandeltag" >/dev/null 2>&1 &
  pids+=($!)
  if ! w=$(wait_window Programmauswahl 30); then
    echo "screenshots.sh: the Linux program did not open its window" >&2
    exit 1
  fi
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w"
  shot qt-selection
  # Linux has no system menu for a program: the About item is in the context menu.
  key shift+F10
  shot qt-sysmenu
  key Down Return
  about_box qt "the context menu's About item"
  walk_jobs qt Wandeltag 2
  key Escape
fi
echo "Done."
