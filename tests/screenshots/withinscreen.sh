#!/usr/bin/env bash
# The screenshot driver's --within-screen check on one kind of screen, each
# run on a virtual X server of its own (its fake scanners take the addresses
# given):
#   withinscreen.sh <screen> <withxvfb.sh> <runner> <driver> [driver options...]
# <screen>:
#   800x600      every window and state on an 800 x 600 screen, then the
#                scanning window, drawn from a grab of the running scan, at
#                scale 2 on 1920 x 1080 (a 960 x 540 screen), one run after
#                the other;
#   2x1280x1024  every window and state at scale 2 on 1280 x 1024 (a 640 x 512
#                screen);
#   144dpi       every window and state on 800 x 600 with a 144-dpi font;
#   120dpi       the same with a 120-dpi font;
#   1024x768, 1366x768, 1920x1080
#                every window and state on a screen of that size.
# The options (--skins=, --languages=, --fake-scanners=) go to every run.
set -uo pipefail
screen=$1
xvfb=$2
runner=$3
driver=$4
shift 4
case $screen in
  800x600)
    "$xvfb" 800x600 "$runner" "$driver" --within-screen "$@" shots || exit 1
    QT_SCALE_FACTOR=2 "$xvfb" 1920x1080 "$runner" "$driver" --within-screen "$@" shots main-scanning ;;
  2x1280x1024)
    QT_SCALE_FACTOR=2 "$xvfb" 1280x1024 "$runner" "$driver" --within-screen "$@" shots ;;
  144dpi|120dpi)
    QT_FONT_DPI=${screen%dpi} "$xvfb" 800x600 "$runner" "$driver" --within-screen "$@" shots ;;
  1024x768|1366x768|1920x1080)
    "$xvfb" "$screen" "$runner" "$driver" --within-screen "$@" shots ;;
  *)
    echo "withinscreen.sh: unknown screen $screen" >&2
    exit 2 ;;
esac
