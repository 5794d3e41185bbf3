#!/usr/bin/env bash
# Runs one test program in a temporary folder of its own, removed afterwards.
# The folder is the working folder and TMPDIR, and the program runs from a
# copy in it (app/bin/), beside copies of the data files the build puts beside
# the program (translations, shipped INI files): whatever the test or the code
# under test writes there (logs beside the executable, lock files, scratch
# files) stays out of the build tree and apart from other tests running at
# the same time.
#   runintemp.sh [--program-only] <program> [arguments...]
# --program-only copies the program alone, for tests that place the files
# beside it themselves.
set -uo pipefail
data=1
if [ "${1:-}" = --program-only ]; then
  data=0
  shift
fi
program=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvo-test.XXXXXX") || exit 1
# A folder a test left read-only is emptied too.
trap 'chmod -R u+rwX "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
# Other users may pass through to a path they are given (a test acts as
# another user on a socket below), as in /tmp itself, but not list it.
chmod 711 "$dir"
bin=$dir/app/bin
mkdir -p "$bin" && cp "$program" "$bin/" || exit 1
if [ "$data" = 1 ]; then
  for f in "$(dirname "$program")"/*.qm "$(dirname "$program")"/*.ini; do
    [ -f "$f" ] && { cp "$f" "$bin/" || exit 1; }
  done
fi
cd "$dir" || exit 1
TMPDIR=$dir "$bin/$(basename "$program")" "$@"
