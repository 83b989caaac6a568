#!/bin/sh
# Runs the benchmark driver once over a tree of 30 directories: every run
# it times must succeed, every figure must be reported, kovrin's own code
# must import no allocator, and the whole process must make exactly as
# many allocations per directory as its listing does (the second
# argument: none where the listing is read through the folder's hold,
# one, opendir's, where it is opened apart) and free them.  Times are not
# checked: they are the benchmark's to report, not a test's to judge.
set -eu
bench=$1
allocs=$(($2 * 30))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
"$bench" --sizes 30 --rounds 1 >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 0 ]; then
	cat "$work/out" "$work/err"
	echo "FAIL: bench ended with status $status"
	exit 1
fi
cat "$work/out"
if grep -q '(failed)' "$work/err"; then
	cat "$work/err"
	echo "FAIL: a timed run did not succeed"
	exit 1
fi
for want in \
	'^  kovrin/floor [0-9.]* (rounds' \
	'^  rounds in which neither read the disk: [01] of 1' \
	'^  kovrin/find  [0-9.]*$' \
	'^  kovrin above floor per directory, wall: -*[0-9.]* us$' \
	"kovrin's own work -*[0-9.]* us (" \
	'^  kovrin peak resident memory (VmHWM): [1-9][0-9]* kB' \
	'^  kovrin stack below the first level, deepest: [1-9][0-9]* bytes$' \
	'^  kovrin resident memory while its commands ran, highest of every directory.s VmRSS: [1-9][0-9]* kB' \
	"^  allocator imported by kovrin's own code: none$" \
	"^  heap of the whole process (valgrind): $allocs allocs, [0-9]* bytes, 0 in use at exit$"
do
	grep -q -- "$want" "$work/out" || { echo "FAIL: no line matching: $want"; exit 1; }
done
# Each program's own CPU, where perf can count it, and its system calls,
# where strace can.
if command -v perf >/dev/null 2>&1; then
	for want in \
		'^  own CPU per directory (perf stat --no-inherit, median of the rounds): kovrin cpu [0-9.]* us, floor cpu [0-9.]* us, find -type d [0-9.]* us,$' \
		"^  kovrin's own CPU less the floor's: -*[0-9.]* us per directory, find -type d's [0-9.]* us$"
	do
		grep -q -- "$want" "$work/out" || { echo "FAIL: no line matching: $want"; exit 1; }
	done
	if command -v strace >/dev/null 2>&1; then
		want='^  system calls per directory (strace -c, the program itself): kovrin cpu [0-9.]*, floor cpu [0-9.]*, find -type d [0-9.]*,$'
		grep -q -- "$want" "$work/out" || { echo "FAIL: no line matching: $want"; exit 1; }
	fi
fi
