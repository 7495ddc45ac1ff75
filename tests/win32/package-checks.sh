# Shell helpers of the package tests (installer-test.sh, portable-zip-test.sh),
# sourced by them. A failed check is reported and counted; the test ends with
# status 1 at the end when any failed.
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if ((failures)); then
    echo "$failures checks failed"
    exit 1
  fi
  echo "all checks passed"
}

# The Unix path of a folder of the prefix's user, named by its environment
# variable (LOCALAPPDATA, APPDATA).
user_folder() {
  winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r\n')" 2>/dev/null
}

# The names in a folder, one a line, in byte order.
folder_names() {
  (cd "$1" && ls -A | LC_ALL=C sort)
}

# Converts the good files of the BMP Suite and the two larger pictures with the
# Windows program (a Windows or Unix path) and with the Linux program, each in a
# folder of its own under work, by names relative to it: every file left must be
# byte-identical, the exit statuses and the log lines the same. The Linux
# program runs from a copy, so that its settings file lies beside the copy.
convert_like_linux() {
  local windows_program=$1 linux_program=$2 corpus=$3 work=$4
  mkdir -p "$work/inputs" "$work/linux" "$work/windows" "$work/linux-program"
  cp "$corpus"/g/*.bmp "$work/inputs"/
  python3 "$(dirname "${BASH_SOURCE[0]}")/make-photos.py" "$work/inputs"
  local names
  mapfile -t names < <(folder_names "$work/inputs")
  cp "$work/inputs"/* "$work/linux"/
  cp "$work/inputs"/* "$work/windows"/
  cp "$linux_program" "$work/linux-program/pirokel"

  local linux_status=0 windows_status=0
  (cd "$work/linux" && QT_QPA_PLATFORM=offscreen ../linux-program/pirokel "${names[@]}") > "$work/linux.log" 2>/dev/null || linux_status=$?
  (cd "$work/windows" && wine "$windows_program" "${names[@]}") > "$work/windows.log" 2>/dev/null || windows_status=$?

  [[ $linux_status == "$windows_status" ]] || fail "exit status $windows_status, the Linux program's $linux_status"
  local log_lines='s/^(変換開始|変換終了)\([0-9:]+\)$/\1/'
  diff <(tr -d '\r' < "$work/linux.log" | sed -E "$log_lines") <(tr -d '\r' < "$work/windows.log" | sed -E "$log_lines") ||
    fail "the log lines differ from the Linux program's"
  diff -r "$work/linux" "$work/windows" || fail "the files differ from the Linux program's"
  local written=$(($(folder_names "$work/windows" | wc -l) - ${#names[@]}))
  ((written > 20)) || fail "only $written files written"
  # A start line, an end line and one line for each file written.
  (($(wc -l < "$work/linux.log") >= written + 2)) || fail "the Linux program logged too little"
  echo "converted ${#names[@]} files like the Linux program: $written written, exit status $windows_status"
}
