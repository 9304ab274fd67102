#!/usr/bin/env bash
# Drives the Windows window, sxfmif-gui.exe, under Wine on a virtual screen
# (Xvfb with openbox) with xdotool, in a folder with a Cyrillic name:
#  1. a sheet named on its command line (the SXF page) converted to MIF/MID
#     with Enter;
#  2. that MIF named on its command line (the MIF page), the proposed SXF
#     name changed by typing (Tab to the field, " back" added before the
#     extension), converted with Enter;
#  3. a large sheet's conversion, with the window closed while it runs: the
#     process must end and leave no temporary file and no output;
#  4. a sheet dropped on the window (the hidden "--drop FILE" makes the window
#     post itself the WM_DROPFILES Explorer would send) reaches _sxf, and
#     "Без кодов" is ticked (Tab to it, Space); the window is closed and
#     started again with nothing on its command line: Enter converts the
#     remembered sheet with the remembered setting;
#  5. two sheets dropped at once, a batch: Enter converts both (with "Без
#     кодов" still ticked), and the status line's "по файлам" link opens the
#     list of the files, which must hold two lines (copied out of it with
#     Ctrl+A, Ctrl+C: Wine hands the clipboard to X, xclip reads it);
#  6. two sheets chosen together in the open dialog of "SXF файл" (its
#     folder typed, then both names in quotes): Enter converts both;
#  7. three MIF files named on its command line, "В один лист" clicked:
#     Enter makes one sheet, equal to the command line's --merge.
# The three outputs of 1 and 2 must equal the Linux command line's byte for
# byte, those of 4, 5 and 6 the Linux "sxf2mif --plain"'s. The window's settings at the
# first start are the command line's defaults (sxf2mif and mif2sxf without
# options): the check's Wine prefix is its own, and what the window
# remembered there in an earlier check is removed first.
# The Cyrillic names reach the window through its command line: Cyrillic
# typed by xdotool does not arrive in a Wine edit (the letters are dropped);
# the keys typed here are ASCII.
# Usage: tools/windows-gui-check.sh PATH/TO/LINUX/sxfmif [--screenshots DIR]
#   --screenshots DIR: also saves the window's pictures there (each page
#   idle, and the result line of the first conversion).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "$1")
shots=""
if [ "${2:-}" = "--screenshots" ]; then shots=$(realpath "$3"); fi

# The same build as tools/windows-check.sh (nothing to do after it).
cmake --no-warn-unused-cli -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSXFMIF_BUILD_GUI=OFF -DSXFMIF_BUILD_TESTS=OFF -DSXFMIF_WERROR=OFF >/dev/null
cmake --build build-win --target sxfmif-gui >/dev/null
exe=$(realpath build-win/win/sxfmif-gui.exe)
wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$PWD/build-win/wineprefix-gui WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the Unix arguments and names into Unicode by the locale; the
# window's texts are Russian with it.
export LC_ALL=C.UTF-8
# The SXF writer stamps this date instead of today's: both sides agree.
export SOURCE_DATE_EPOCH=1700000000
work=$PWD/build-win/gui-check
rm -rf "$work"
folder=$work/карты/листы
mkdir -p "$work/linux" "$folder"

# Fails with a picture of the screen as it was, for the reason.
fail() {
  echo "== windows-gui-check: $*" >&2
  if [ -n "${DISPLAY:-}" ] && xwd -silent -root 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$work/failure.png" 2>/dev/null; then
    echo "== the screen then: $work/failure.png" >&2
  fi
  exit 1
}

# Runs a command until it succeeds, every tenth of a second, for at most
# LIMIT seconds; fails naming WHAT otherwise.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || fail "no $what after ${limit} s"
    sleep 0.1
  done
}

# ---- the virtual screen, its window manager and the Wine prefix
xvfb=""
openbox_pid=""
gui=""
cleanup() {
  [ -n "$gui" ] && kill "$gui" 2>/dev/null || true
  # The Wine processes of this prefix only.
  wineserver -k 2>/dev/null || true
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for 20 "display from Xvfb" grep -q '[0-9]' "$work/display"
export DISPLAY=:$(head -n 1 "$work/display")
openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# Creates the prefix on the first run (it takes a while), later a no-op.
timeout 180 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "the Wine prefix was not created (see $work/wineboot.log)"

# The designed initial values at the first start.
"$wine" reg delete 'HKCU\Software\sxfmif' /f >/dev/null 2>&1 || true

# The work folder is drive M: (short names in the fields of the pictures).
ln -sfn "$work" "$WINEPREFIX/dosdevices/m:"
win() { printf 'M:%s' "${1#"$work"}" | tr / '\\'; }
window=""
find_window() { window=$(xdotool search --onlyvisible --name 'MIF/MID' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
# Starts the window with these arguments, waits for it and gives it the
# keyboard.
start_window_with() {
  "$wine" "$exe" "$@" >>"$work/wine.log" 2>&1 &
  gui=$!
  wait_for 60 "window of sxfmif-gui.exe" find_window
  wait_for 20 "keyboard focus on the window" focus_window
}
# The same with a file named on its command line.
start_window() { start_window_with "$(win "$1")"; }
# Asks the window manager to activate the window, and X to focus it.
focus_window() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && return 0
  timeout 2 xdotool windowactivate "$window" >/dev/null 2>&1 || true
  xdotool windowfocus "$window" >/dev/null 2>&1 || true
  return 1
}
keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
closed() { ! kill -0 "$gui" 2>/dev/null; }
close_window() {
  keys alt+F4
  wait_for 60 "end of the process after its window was closed" closed
  wait "$gui" 2>/dev/null || true
  gui=""
}
no_temporary() { ! ls -A "$1" | grep -q -e '\.tmp-'; }
has_temporary() { ls -A "$1" | grep -q -e '\.tmp-'; }
# A picture of the window with its frame (the window manager's frame
# extents around the client area).
shot() {
  [ -n "$shots" ] || return 0
  sleep 0.5 # the last repaint
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
  read -r l r t b < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  xwd -silent -root | xwdtopnm 2>/dev/null |
    pamcut -left $((x - l)) -top $((y - t)) -width $((w + l + r)) -height $((h + t + b)) | pnmtopng >"$shots/$1"
}

# ---- the Linux command line's outputs under the same names
name="Лист K37007"
cp tests/data/K37007.SXF "$folder/$name.SXF"
cp tests/data/K37007.SXF "$work/linux/$name.SXF"
"$linux" sxf2mif -q "$work/linux/$name.SXF" >/dev/null
"$linux" mif2sxf -q "$work/linux/$name.mif" -o "$work/linux/$name back.sxf" >/dev/null

# ---- 1: SXF to MIF/MID; the start button has the focus, Enter starts
start_window "$folder/$name.SXF"
shot windows-sxf2mif.png
keys Return
wait_for 60 "MIF/MID pair from the window" test -f "$folder/$name.mif" -a -f "$folder/$name.mid"
wait_for 10 "end of the temporary files" no_temporary "$folder"
shot windows-result.png
close_window

# ---- 2: MIF/MID to SXF; Tab past the page buttons and _mif to _ssxf
start_window "$folder/$name.mif"
shot windows-mif2sxf.png
keys Tab Tab Tab End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 " back.sxf"
keys Return
wait_for 60 "SXF file from the window" test -f "$folder/$name back.sxf"
wait_for 10 "end of the temporary files" no_temporary "$folder"
close_window

status=0
for out in "$name.mif" "$name.mid" "$name back.sxf"; do
  if cmp -s "$work/linux/$out" "$folder/$out"; then
    echo "== window: $out identical to the command line's"
  else
    echo "== window: $out DIFFERS from the command line's" >&2
    status=1
  fi
done

# ---- 3: a large sheet: Escape cancels its run and the window stays; then
# closing the window while it converts ends the process. Enter is pressed
# until the run's temporary files show: keys that come during a run are
# dropped, so a repeated Enter never starts a second one.
big="большой лист"
python3 bench/make_inputs.py sxf tests/data/K37007.SXF "$work/карты/$big.sxf" 150
start_run() {
  local end=$((SECONDS + 30)) i
  until has_temporary "$work/карты"; do
    ((SECONDS < end)) || fail "no run started by Enter after 30 s"
    keys Return
    for i in 1 2 3 4 5 6 7 8 9 10; do has_temporary "$work/карты" && return 0 || sleep 0.1; done
  done
}
left_nothing() { no_temporary "$work/карты" && [ ! -e "$work/карты/$big.mif" ] && [ ! -e "$work/карты/$big.mid" ]; }
start_window "$work/карты/$big.sxf"
start_run
keys Escape
wait_for 30 "end of the run cancelled by Escape" no_temporary "$work/карты"
kill -0 "$gui" 2>/dev/null || fail "the window ended on Escape"
left_nothing || fail "Escape did not cancel the run: $(ls -A "$work/карты")"
echo "== Escape during a run: cancelled, nothing left behind"
start_run
close_window
if left_nothing; then
  echo "== window closed during a run: the process ended, nothing left behind"
else
  echo "== window closed during a run: files left behind:" >&2
  ls -A "$work/карты" >&2
  status=1
fi
rm -f "$work/карты/$big.sxf"

# ---- 4: a dropped sheet and a setting, remembered over a restart
dropped=$work/брошенный
mkdir -p "$dropped" "$work/linux-plain"
cp tests/data/K37007.SXF "$dropped/$name.SXF"
cp tests/data/K37007.SXF "$work/linux-plain/$name.SXF"
"$linux" sxf2mif -q --plain "$work/linux-plain/$name.SXF" >/dev/null
start_window_with --drop "$(win "$dropped/$name.SXF")"
# _run, the page buttons, _sxf, "...", _out, "...", _rsc, "...", "По слоям",
# "Без кодов"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab space
close_window
[ -z "$(ls -A "$dropped" | grep -v -x -F "$name.SXF")" ] || fail "the drop converted something: $(ls -A "$dropped")"
start_window_with
keys Return
wait_for 60 "MIF/MID pair of the dropped sheet after a restart" test -f "$dropped/$name.mif" -a -f "$dropped/$name.mid"
wait_for 10 "end of the temporary files" no_temporary "$dropped"
close_window
for out in "$name.mif" "$name.mid"; do
  if cmp -s "$work/linux-plain/$out" "$dropped/$out"; then
    echo "== dropped, restarted: $out identical to the command line's with --plain"
  else
    echo "== dropped, restarted: $out DIFFERS from the command line's with --plain" >&2
    status=1
  fi
done

# ---- 5: a batch of two dropped sheets and the list of its files
batch=$work/пакет
mkdir -p "$batch" "$work/linux-batch"
for sheet in K37007 L3710; do
  cp "tests/data/$sheet.SXF" "$batch/$sheet.SXF"
  cp "tests/data/$sheet.SXF" "$work/linux-batch/$sheet.SXF"
done
"$linux" sxf2mif -q --plain "$work/linux-batch/K37007.SXF" "$work/linux-batch/L3710.SXF" >/dev/null
start_window_with --drop "$(win "$batch/K37007.SXF")" "$(win "$batch/L3710.SXF")"
keys Return
batch_done() { for sheet in K37007 L3710; do [ -f "$batch/$sheet.mif" ] && [ -f "$batch/$sheet.mid" ] || return 1; done; }
wait_for 60 "MIF/MID pairs of both sheets of the batch" batch_done
wait_for 10 "end of the temporary files" no_temporary "$batch"
sleep 0.5 # the status line of the finished run
# Shift+Tab from the start button reaches the status line's first link,
# "по файлам".
list=""
find_list() { list=$(xdotool search --onlyvisible --name '^Файлы$' 2>/dev/null | head -n 1) && [ -n "$list" ]; }
keys shift+Tab Return
wait_for 20 "list of the batch's files" find_list
xdotool windowactivate --sync "$list" >/dev/null 2>&1 || xdotool windowfocus "$list"
keys ctrl+a ctrl+c
copied() { xclip -o -selection clipboard 2>/dev/null | grep -q 'L3710'; }
wait_for 10 "the list's text on the clipboard" copied
lines=$(xclip -o -selection clipboard | grep -c .)
[ "$lines" -eq 2 ] || fail "the list of the batch's files holds $lines lines, not 2: $(xclip -o -selection clipboard)"
echo "== batch of two sheets: the list of its files holds two lines"
# Escape closes the list; then the window.
keys Escape
list_closed() { ! xdotool search --onlyvisible --name '^Файлы$' >/dev/null 2>&1; }
wait_for 10 "end of the list of the batch's files on Escape" list_closed
wait_for 20 "keyboard focus on the window" focus_window
close_window
for sheet in K37007 L3710; do
  for ext in mif mid; do
    if cmp -s "$work/linux-batch/$sheet.$ext" "$batch/$sheet.$ext"; then
      echo "== batch: $sheet.$ext identical to the command line's with --plain"
    else
      echo "== batch: $sheet.$ext DIFFERS from the command line's with --plain" >&2
      status=1
    fi
  done
done

# ---- 6: a batch chosen in the open dialog (an ASCII folder: xdotool types it)
picked=$work/picked
mkdir -p "$picked"
for sheet in K37007 L3710; do cp "tests/data/$sheet.SXF" "$picked/$sheet.SXF"; done
start_window_with
dialog=""
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^(Open|Открыть)$' 2>/dev/null | head -n 1) && [ -n "$dialog" ]; }
# _run, the page buttons, _sxf, its "..."
keys Tab Tab Tab space
wait_for 20 "open dialog of the SXF file" find_dialog
xdotool type --delay 40 'M:\picked'
keys Return
sleep 0.5 # the dialog in that folder
xdotool type --delay 40 '"K37007.SXF" "L3710.SXF"'
keys Return
dialog_closed() { ! xdotool search --onlyvisible --name '^(Open|Открыть)$' >/dev/null 2>&1; }
wait_for 20 "end of the open dialog" dialog_closed
wait_for 20 "keyboard focus on the window" focus_window
# Back from "..." over _sxf and the page buttons to the start button.
keys shift+Tab shift+Tab shift+Tab Return
picked_done() { for sheet in K37007 L3710; do [ -f "$picked/$sheet.mif" ] && [ -f "$picked/$sheet.mid" ] || return 1; done; }
wait_for 60 "MIF/MID pairs of both sheets chosen in the dialog" picked_done
wait_for 10 "end of the temporary files" no_temporary "$picked"
close_window
for sheet in K37007 L3710; do
  for ext in mif mid; do
    if cmp -s "$work/linux-batch/$sheet.$ext" "$picked/$sheet.$ext"; then
      echo "== chosen together: $sheet.$ext identical to the command line's with --plain"
    else
      echo "== chosen together: $sheet.$ext DIFFERS from the command line's with --plain" >&2
      status=1
    fi
  done
done

# ---- 7: one sheet of several pairs: three MIF files named on the command
# line (a list on the MIF page), "В один лист" ticked by a click on it
# ("Сохранить в SXF" then follows as the folder's name with .sxf), Enter
# makes the sheet, which must equal the command line's --merge of the same
# pairs in that order.
layers=$work/layers
mkdir -p "$layers" "$work/linux-merge"
cp tests/data/layers/*.mi[fd] "$layers/"
"$linux" mif2sxf -q --merge "$layers/roads.mif" "$layers/lakes.mif" "$layers/settlements.mif" \
  -o "$work/linux-merge/layers.sxf" >/dev/null
start_window_with "$(win "$layers/roads.mif")" "$(win "$layers/lakes.mif")" "$(win "$layers/settlements.mif")"
# "В один лист": the MIF page's row under "Запомнить названия полей", at
# the page's left (the page 4, 27 into the window; the box 0, 114 into it)
xdotool mousemove --window "$window" 12 151 click 1
sleep 0.5
wait_for 20 "keyboard focus on the window" focus_window
keys Return
wait_for 60 "the one sheet from the window" test -f "$layers/layers.sxf"
wait_for 10 "end of the temporary files" no_temporary "$layers"
close_window
if cmp -s "$work/linux-merge/layers.sxf" "$layers/layers.sxf"; then
  echo "== one sheet: layers.sxf identical to the command line's --merge"
else
  echo "== one sheet: layers.sxf DIFFERS from the command line's --merge" >&2
  status=1
fi
exit $status
