#!/usr/bin/env bash
# Runs a command against a virtual X server of its own, ended with it:
#   withxvfb.sh <width>x<height> <command> [arguments...]
# The server takes a free display itself (-displayfd) and listens on no TCP
# port.
set -uo pipefail
size=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvo-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# The display number is written once the server accepts clients.
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n1 "$dir/display")
if [ -z "$display" ]; then
  echo "withxvfb.sh: the X server did not start" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=:$display "$@"
