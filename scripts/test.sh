#!/bin/sh
# Builds kovrin and runs every test: the native build, then the Windows
# build under Wine.  What the tests need and the machine lacks is installed
# with apt-get where that is possible (as root on Debian).  Without the
# cross compiler or Wine the Windows half is skipped, loudly, unless
# KOVRIN_REQUIRE_WINDOWS=1, which makes that a failure.
set -eu
cd "$(dirname "$0")/.."

have() { command -v "$1" >/dev/null 2>&1; }

missing=""
have cmake || missing="$missing cmake"
have g++ || missing="$missing g++"
[ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
have x86_64-w64-mingw32-g++-posix ||
	missing="$missing g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64"
{ have wine64 || [ -x /usr/lib/wine/wine64 ]; } || missing="$missing wine64 wine"

if [ -n "$missing" ]; then
	if [ "$(id -u)" = 0 ] && have apt-get; then
		echo "== installing:$missing"
		export DEBIAN_FRONTEND=noninteractive
		apt-get update -qq
		# shellcheck disable=SC2086
		apt-get install -y -qq --no-install-recommends $missing >/dev/null
	else
		echo "== not root or no apt-get; cannot install:$missing"
	fi
fi

echo "== native build and tests"
cmake --workflow --preset default

if have x86_64-w64-mingw32-g++-posix &&
	{ have wine64 || [ -x /usr/lib/wine/wine64 ]; }; then
	echo "== Windows build and tests under Wine"
	cmake --workflow --preset windows
elif [ "${KOVRIN_REQUIRE_WINDOWS:-0}" = 1 ]; then
	echo "== FAILED: the Windows half cannot run here (no mingw-w64 or Wine)" >&2
	exit 1
else
	echo "######################################################################"
	echo "## WINDOWS HALF SKIPPED: mingw-w64 or Wine is missing; only the     ##"
	echo "## native build was tested.                                         ##"
	echo "######################################################################"
fi
