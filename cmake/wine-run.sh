#!/bin/sh
# Runs a Windows program under Wine: quietly, without the .NET and HTML
# add-ons, in a prefix of the program's own build folder unless WINEPREFIX
# names one.  The first run makes the prefix, once, even when many tests
# start together, with the tests' sandbox drives.
set -e
[ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARG...]" >&2; exit 2; }

if [ -z "$WINEPREFIX" ]; then
	WINEPREFIX=$(cd "$(dirname "$1")" && pwd)/wineprefix
fi
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

if [ -z "$KOVRIN_WINE" ]; then
	for w in wine64 /usr/lib/wine/wine64 wine; do
		if command -v "$w" >/dev/null 2>&1; then KOVRIN_WINE=$w; break; fi
	done
fi
[ -n "$KOVRIN_WINE" ] || { echo "wine-run.sh: Wine is not installed" >&2; exit 2; }
export KOVRIN_WINE

# Debian's Wine has no preloader to reserve Windows' fixed addresses before
# the C library maps anything, and Linux places the heap of the loader
# (linked at 0x7d000000) anywhere in the gigabyte above it.  About one
# process start in ten thousand finds its heap where the shared user data
# page must go (0x7ffe0000), and that process dies before it runs: a
# system() or CreateProcess that fails for no reason of the caller's.
# Without address space randomization the heap lies just above the loader.
KOVRIN_NORANDOM=""
if setarch "$(uname -m)" -R true >/dev/null 2>&1; then
	KOVRIN_NORANDOM="setarch $(uname -m) -R"
fi
export KOVRIN_NORANDOM

if [ ! -f "$WINEPREFIX/system.reg" ]; then
	mkdir -p "$(dirname "$WINEPREFIX")"
	flock "$WINEPREFIX.lock" sh -c '
		if [ ! -f "$WINEPREFIX/system.reg" ]; then
			$KOVRIN_NORANDOM "$KOVRIN_WINE" wineboot -i >/dev/null 2>&1 || true
			wineserver -w || true
		fi'
fi

# Drives K: to W: are sandboxes for the tests, each a folder of the
# prefix's own: a walk that runs away to a drive's root finds there only
# what the test put there.
if [ ! -L "$WINEPREFIX/dosdevices/w:" ]; then
	flock "$WINEPREFIX.lock" sh -c '
		for d in k l m n o p q r s t u v w; do
			mkdir -p "$WINEPREFIX/sandbox/$d"
			[ -L "$WINEPREFIX/dosdevices/$d:" ] ||
				ln -s "../sandbox/$d" "$WINEPREFIX/dosdevices/$d:"
		done'
fi
# The first process of a prefix starts Wine's server and services, and
# they keep its standard error open until the last process of the prefix
# ends: a pipe there would not close when the program ends, and whoever
# reads it would wait for every other program under the prefix as well.
# So standard error goes to a file, copied out when the program ends.
err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$err"' EXIT
status=0
# shellcheck disable=SC2086
$KOVRIN_NORANDOM "$KOVRIN_WINE" "$@" 2>"$err" || status=$?
cat "$err" >&2
exit "$status"
