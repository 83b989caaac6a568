#!/bin/sh
# Walks a generated tree of 400 folders under valgrind memcheck, twice:
# once whole, once with a subfolder whose path is too long, so that the
# failure path runs too.  Fails on any memcheck error or on any definitely
# or indirectly lost byte.  The commands themselves are not traced.
set -eu
kovrin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/tree"
for a in 0 1 2 3 4 5 6; do
	for b in 0 1 2 3 4 5 6; do
		for c in 0 1 2 3 4 5 6; do
			mkdir -p "$work/tree/a$a/b$b/c$c"
		done
	done
	: >"$work/tree/a$a/file"
done
mkdir "$work/tree/.hidden" "$work/tree/dot.ted"
# 1 + 7 + 49 + 343 + 2 folders
count=402

memcheck() {
	valgrind -q --error-exitcode=99 --leak-check=full \
		--show-leak-kinds=definite,indirect \
		--errors-for-leak-kinds=definite,indirect \
		"$kovrin" "echo x >> $work/log"
}

cd "$work/tree"
: >"$work/log"
status=0; memcheck || status=$?
[ "$status" = 0 ] || fail "whole walk: exit status $status (99: memcheck error)"
[ "$(wc -l <"$work/log")" = $count ] || fail "whole walk visited $(wc -l <"$work/log") folders, not $count"

long=$work/tree/a3/b3
while [ ${#long} -lt 300 ]; do long=$long/dddddddddddddddddddddddddddddddddddddddd; done
mkdir -p "$long"
: >"$work/log"
status=0; memcheck >"$work/out" || status=$?
[ "$status" = 255 ] || fail "failing walk: exit status $status (99: memcheck error)"
grep -q '^_getcwd()' "$work/out" || fail "failing walk: no _getcwd() line"
echo "ok: memcheck clean on $count folders, whole and failing"
