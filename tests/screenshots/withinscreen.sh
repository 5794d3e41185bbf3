#!/usr/bin/env bash
# The screenshot driver's --within-screen check, twice and one run after the
# other (its fake scanners take the addresses given): every window and state
# on an 800 x 600 screen, then the scanning window, drawn from a grab of the
# running scan, at scale 2 on 1920 x 1080 (a 960 x 540 screen). Each run on
# a virtual X server of its own.
#   withinscreen.sh <withxvfb.sh> <runner> <driver> [driver options...]
# The options (--skins=, --languages=, --fake-scanners=) go to both runs.
set -uo pipefail
xvfb=$1
runner=$2
driver=$3
shift 3
"$xvfb" 800x600 "$runner" "$driver" --within-screen "$@" shots || exit 1
QT_SCALE_FACTOR=2 "$xvfb" 1920x1080 "$runner" "$driver" --within-screen "$@" shots main-scanning
