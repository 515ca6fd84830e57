#!/usr/bin/env bash
# The Windows packages as a user meets them, under wine, in a wine prefix and on
# an X display of the test's own (nothing reaches the machine's own prefix or
# menus):
#   packages_test.sh ZIP INSTALLER VERSION
# The zip holds the portable copy; the installer, run silently as the (wine)
# user, puts the program into the user's programs folder with a Start menu
# entry and an uninstaller registered under HKCU; the program started from
# that entry shows its window and keeps its files in %APPDATA%\brellix\; the
# uninstaller refuses while the program runs, then removes the program and
# leaves the user's files.
set -euo pipefail
zip=$(realpath "$1") installer=$(realpath "$2") version=$3
stem=brellix-$version-win64

. "$(dirname "$0")/wine_display.sh" brellix-packages
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko dialogs, and no host menu entries for the Start menu's.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }
# Waits up to $1 seconds for the command to succeed.
await() { local limit=$1; shift; local until=$((SECONDS + limit)); until "$@"; do ((SECONDS < until)) || return 1; sleep 0.2; done; }
unix_path() { winepath -u "$1" 2>/dev/null; }
same_files() { cmp -s "$1" "$2"; }
# The Windows program runs with its standard output read by the test.
version_of() { wine "$1" --version 2>/dev/null | tr -d '\r'; }

# The zip: one folder, the stripped program with its help files and the readme.
mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
listing=$(cd "$scratch/zip" && find . -type f | sort | tr '\n' ' ')
check "the zip holds the program, its help files and the readme" \
  test "$listing" = "./$stem/brellix.exe ./$stem/readme.txt ./$stem/wendix.en.hlp ./$stem/wendix.hlp "
portable="$scratch/zip/$stem"

wineboot --init >/dev/null 2>&1
wineserver -w

expected_version="Version : $(echo "$version" | awk -F. '{ printf "%d.%02d.%04d", $1, $2, $3 }')"
check "the zip's program starts and names its version" test "$(version_of "$portable/brellix.exe")" = "$expected_version"

# The installer, silently, as the user: no administrator rights asked.
status=0
wine "$installer" /S || status=$?
wineserver -w
check "the installer ends with status 0" test "$status" -eq 0

local_app_data=$(unix_path "$(wine cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
app_data=$(unix_path "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")
home=$local_app_data/Programs/Brellix
program=$home/bin/brellix.exe
shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Brellix.lnk"
english_shortcut="$app_data/Microsoft/Windows/Start Menu/Programs/Brellix (English).lnk"
user_folder=$app_data/brellix
check "the program is installed, stripped as in the zip" same_files "$portable/brellix.exe" "$program"
for help in wendix.hlp wendix.en.hlp; do
  check "$help is installed in share\\brellix" same_files "$portable/$help" "$home/share/brellix/$help"
  # Beside the program it would make the installed copy a portable one, keeping its files there.
  check "$help is not beside the installed program" test ! -e "$home/bin/$help"
done
check "the uninstaller is installed" test -f "$home/uninstall.exe"
check "the Start menu entry is made" test -f "$shortcut"
# A shell link holds its arguments in UTF-16.
english_arguments() { tr -d '\0' <"$english_shortcut" | grep -aq -- '--language=en'; }
check "the English Start menu entry starts the program with --language=en" english_arguments

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brellix'
registered=$(wine reg query "$key" 2>/dev/null | tr -d '\r')
key_present() { wine reg query "$key" >/dev/null 2>&1; }
key_absent() { ! key_present; }
value() { echo "$registered" | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
windows_home=$(winepath -w "$home" 2>/dev/null)
check "the uninstaller is registered for the user as Brellix" test "$(value DisplayName)" = Brellix
check "the registered version is $version" test "$(value DisplayVersion)" = "$version"
check "the registered uninstaller is the installed one" test "$(value UninstallString)" = "\"$windows_home\\uninstall.exe\""
check "the registered folder is the installed one" test "$(value InstallLocation)" = "$windows_home"

# Started from the Start menu entry, the program shows its window; options OK
# keeps the settings file in the per-user folder, not beside the program.
wine start /unix "$shortcut"
window_shown() { xdotool search --onlyvisible --name '^Brellix$' >/dev/null 2>&1; }
check "the program started from the Start menu entry shows its window" await 30 window_shown
window=$(xdotool search --onlyvisible --name '^Brellix$' | head -1)
xdotool windowfocus --sync "$window" mousemove --window "$window" 20 60 click 1 sleep 0.5 key alt+m sleep 0.5 key o
option_shown() { xdotool search --onlyvisible --name 'ｵﾌﾟｼｮﾝ' >/dev/null 2>&1; }
check "the options dialog opens" await 20 option_shown
dialog=$(xdotool search --onlyvisible --name 'ｵﾌﾟｼｮﾝ' | head -1)
xdotool windowfocus --sync "$dialog" key Return
check "options OK keeps wendix.dat in %APPDATA%\\brellix" await 20 test -s "$user_folder/wendix.dat"
check "the settings file is 18 bytes" test "$(stat -c %s "$user_folder/wendix.dat" 2>/dev/null)" = 18
check "nothing is kept beside the installed program" test "$(ls "$home/bin")" = brellix.exe

# Installing again while the program runs stops before it replaces anything.
status=0
wine "$installer" /S || status=$?
check "installing again refuses while the program runs (status 2)" test "$status" -eq 2
check "the refused install leaves the program as it was" same_files "$portable/brellix.exe" "$program"

# The uninstaller, run in place, refuses while the program runs and removes nothing.
status=0
wine "$home/uninstall.exe" /S "_?=$windows_home" || status=$?
check "the uninstaller refuses while the program runs (status 2)" test "$status" -eq 2
check "the refused uninstall leaves the program" test -f "$program"
check "the refused uninstall leaves the registry key" key_present

wineserver -k
wineserver -w
mkdir -p "$user_folder"
printf 'x' >"$user_folder/custom.dat"
printf 'AdaptiveTiming=1\r\n' >"$user_folder/brellix.ini"
cp -r "$user_folder" "$scratch/kept"
status=0
wine "$home/uninstall.exe" /S || status=$?
wineserver -w  # the uninstaller runs on from a copy of itself
check "the uninstaller ends with status 0" test "$status" -eq 0
check "the program's folder is gone" test ! -e "$home"
check "the Start menu entries are gone" test ! -e "$shortcut" -a ! -e "$english_shortcut"
check "the registry key is gone" key_absent
check "the user's files stay as they were" diff -r "$scratch/kept" "$user_folder"

if ((failures)); then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all checks passed"
