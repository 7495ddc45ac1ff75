#!/usr/bin/env bash
# The per-user installer in a fresh Wine prefix: a silent install puts the
# program, its uninstaller, the Start menu and Send To shortcuts and the
# uninstall entry in place; the installed program, run from the Send To
# shortcut's target, converts as the Linux program does, and writes its
# settings beside itself; a silent uninstall takes all of that away and leaves
# everything else, also a file of the user's in the program's folder.
set -uo pipefail
installer=$(realpath "$1")
program=$(realpath "$2")
linux_program=$(realpath -m "$3")
corpus=$4
probe=$(realpath "$5")
version=$6
source "$(dirname "$0")/package-checks.sh"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
bash "$(dirname "$0")/wine-prefix.sh" || { echo "no Wine prefix"; exit 1; }

local_data=$(user_folder LOCALAPPDATA)
roaming_data=$(user_folder APPDATA)
installed=$local_data/Programs/Pirokel
start_menu_link="$roaming_data/Microsoft/Windows/Start Menu/Programs/Pirokel.lnk"
send_to_link=$roaming_data/Microsoft/Windows/SendTo/Pirokel.lnk
installed_windows=$(winepath -w "$installed")

# The uninstaller copies itself to the temporary folder and runs from there,
# so the call returns at once: wait for the prefix's last process.
uninstall() {
  wine "$installed/uninstall.exe" /S || fail "the uninstaller ended with status $?"
  wineserver -w
}

# --- install ---
wine "$installer" /S || fail "the installer ended with status $?"
[[ $(folder_names "$installed" | tr '\n' ' ') == "pirokel.exe uninstall.exe " ]] ||
  fail "the program's folder holds: $(folder_names "$installed" | tr '\n' ' ')"
cmp -s "$installed/pirokel.exe" "$program" || fail "the installed pirokel.exe is not the one built"

for link in "$start_menu_link" "$send_to_link"; do
  shortcut=$(wine "$probe" shortcut "$(winepath -w "$link")" | tr -d '\r') || { fail "no shortcut $link"; continue; }
  expected="target=$installed_windows\\pirokel.exe"$'\n'"arguments="$'\n'"folder=$installed_windows"
  [[ $shortcut == "$expected" ]] || fail "the shortcut $link: $shortcut"
done

entry=$(wine "$probe" uninstall-entry | tr -d '\r') || fail "no uninstall entry"
for line in "DisplayName=Pirokel" "DisplayVersion=$version" "Publisher=Pirokel 開発チーム" \
            "DisplayIcon=$installed_windows\\pirokel.exe,0" "InstallLocation=$installed_windows" \
            "UninstallString=\"$installed_windows\\uninstall.exe\"" \
            "QuietUninstallString=\"$installed_windows\\uninstall.exe\" /S" "NoModify=1" "NoRepair=1"; do
  grep -qxF "$line" <<< "$entry" || fail "the uninstall entry lacks $line"
done
grep -qE '^EstimatedSize=[1-9][0-9]*$' <<< "$entry" || fail "the uninstall entry gives no size"

# --- the installed program ---
status=0
wine "$probe" exit-from-menu "$installed_windows\\pirokel.exe" || status=$?
[[ $status == 0 ]] || fail "started without arguments and ended by Exit, the program gave status $status"
settings=$(tr -d '\r' < "$installed/pirokel.ini" 2>/dev/null)
for line in "[Option]" "Transcolor=0" "[Location]"; do
  grep -qxF "$line" <<< "$settings" || fail "the settings beside the installed program lack $line: $settings"
done
convert_like_linux "$installed_windows\\pirokel.exe" "$linux_program" "$corpus" "$work/converted"

# --- uninstall, beside things that are not the installer's ---
mkdir -p "$local_data/Programs/Other"
echo kept > "$local_data/Programs/Other/kept.txt"
cp "$send_to_link" "$(dirname "$send_to_link")/Other.lnk"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Other' /v DisplayName /d Other /f >/dev/null 2>&1
uninstall
[[ ! -e $installed ]] || fail "the program's folder is left: $(folder_names "$installed" | tr '\n' ' ')"
[[ ! -e $start_menu_link ]] || fail "the Start menu shortcut is left"
[[ ! -e $send_to_link ]] || fail "the Send To shortcut is left"
wine "$probe" uninstall-entry > /dev/null && fail "the uninstall entry is left"
[[ -f $local_data/Programs/Other/kept.txt ]] || fail "another program's file went"
[[ -f $(dirname "$send_to_link")/Other.lnk ]] || fail "another Send To shortcut went"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Other' > /dev/null 2>&1 ||
  fail "another uninstall entry went"

# --- a file of the user's in the program's folder stays, and so does the folder ---
wine "$installer" /S || fail "the second install ended with status $?"
echo mine > "$installed/notes.txt"
uninstall
[[ $(folder_names "$installed" 2>/dev/null | tr '\n' ' ') == "notes.txt " ]] ||
  fail "after the uninstall the program's folder holds: $(folder_names "$installed" 2>/dev/null | tr '\n' ' ')"

finish
