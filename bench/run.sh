#!/bin/sh
# Builds kovrin and the benchmark and runs it: trees of 1,000, 10,000 and
# 100,000 directories natively, and 1,000 under Wine when the Windows
# build can be made.  Arguments go to the driver (--sizes, --rounds).
# Takes about an hour at the default sizes.  Where perf is installed, each
# program's own CPU is counted too (perf stat --no-inherit), and where
# strace is, its system calls.
set -eu
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target kovrin bench >/dev/null
wine=""
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 &&
	{ command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; }; then
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target kovrin floor >/dev/null
	wine=--wine
fi
exec build/default/bench/bench $wine "$@"
