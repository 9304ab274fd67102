#!/usr/bin/env bash
# Writes the man page of sxfmif from its own --help texts (help2man), with a
# section holding every command's --help, so that the page never drifts
# from the program. Usage: tools/make-man.sh PATH/TO/sxfmif OUTPUT.1
set -euo pipefail
bin=$1
out=$2
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
  echo "[DESCRIPTION]"
  echo "sxfmif converts topographic maps between SXF binary map files and MapInfo MIF/MID pairs, in both"
  echo "directions, and prints summaries of SXF files. A failed conversion leaves no partial file; the exit"
  echo "code is 0 when every file converted, 1 when a file failed and 2 on bad usage; an interrupted run"
  echo "removes its temporary files and exits with 130."
  echo
  echo "[COMMANDS]"
  for cmd in info dump sxf2mif mif2sxf rsc; do
    echo ".SS $cmd"
    echo ".nf"
    "$bin" "$cmd" --help | sed -e 's|^Usage: [^ ]*sxfmif |Usage: sxfmif |' -e 's/\\/\\e/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\\&'/"
    echo ".fi"
  done
  echo
  echo "[SEE ALSO]"
  echo "sxfmif-gui(1): the desktop window for the same conversions."
} >"$include"
help2man --no-info --section=1 --name="convert SXF map files to MapInfo MIF/MID pairs and back" \
  --include="$include" --output="$out" "$bin"
