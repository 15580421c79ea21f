#!/usr/bin/env bash
# Builds Wandeltag.exe (the dialogs) and wandeltag-cli.exe (the command line) for 64-bit
# Windows (mingw-w64, linked statically) and packs them with LIESMICH.txt into
# build-win/Wandeltag-<version>-win64.zip: no installer, no DLLs beside the programs. Refuses to
# pack a program that needs a DLL Windows does not bring along.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --target Wandeltag wandeltag-cli -j "$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
  echo "package-windows.sh: no project version in $build/CMakeCache.txt" >&2
  exit 1
fi
name=Wandeltag-$version-win64
programs=("$build/win32/Wandeltag.exe" "$build/cli/wandeltag-cli.exe")

# Only DLLs that are part of every Windows may be imported; anything else (libstdc++,
# libgcc, winpthreads ...) would have to lie beside the .exe.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|shlwapi|version|msvcrt|ws2_32|uxtheme|dwmapi|imm32|winmm|bcrypt|crypt32|rpcrt4|ntdll)\.dll$'
for exe in "${programs[@]}"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "$(basename "$exe") imports: $(echo "$imports" | tr '\n' ' ')"
  foreign=$(echo "$imports" | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  if [ -n "$foreign" ]; then
    echo "package-windows.sh: $(basename "$exe") needs DLLs that Windows does not have: $foreign" >&2
    exit 1
  fi
done

stage=$build/package
rm -rf "$stage"
mkdir -p "$stage/$name"
# The debug information stays in the build; the package gets the stripped programs.
for exe in "${programs[@]}"; do
  x86_64-w64-mingw32-strip -o "$stage/$name/$(basename "$exe")" "$exe"
done
# LIESMICH.txt for Notepad: UTF-8 with a byte-order mark and CR LF line ends.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/res/windows/LIESMICH.txt"
} >"$stage/$name/LIESMICH.txt"

zipfile=$build/$name.zip
rm -f "$zipfile"
if command -v zip >/dev/null; then
  (cd "$stage" && zip -q -X -r "$zipfile" "$name")
else
  (cd "$stage" && cmake -E tar cf "$zipfile" --format=zip "$name")
fi
echo "Packed $zipfile:"
unzip -l "$zipfile" 2>/dev/null || cmake -E tar tf "$zipfile"
