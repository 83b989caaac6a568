#!/bin/sh
# Builds the release of the last commit twice, the way scripts/release.sh
# does, from two clones in different folders and at different times (more
# than the two seconds a ZIP's clock can tell apart), and fails unless the
# programs of every build and every file the release writes are the same
# bytes both times.
#   reproducible.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

build() {
	git clone -q "$src" "$work/$1/kovrin" || fail "cannot clone $src"
	KOVRIN_RELEASE_WORK=$work/$1/build sh "$work/$1/kovrin/scripts/release.sh" \
		"$work/$1/out" >"$work/$1.log" 2>&1 ||
		{ cat "$work/$1.log"; fail "the release command failed in $1"; }
}

build one
sleep 3
build second/clone/of/it

status=0
for f in build/src/build/default/kovrin build/src/build/static/kovrin \
	build/src/build/windows/kovrin.exe build/src/build/windows32/kovrin.exe \
	out/SHA256SUMS $(cd "$work/one/out" && awk '{ print "out/" $2 }' SHA256SUMS); do
	a=$work/one/$f
	b=$work/second/clone/of/it/$f
	[ -f "$a" ] && [ -f "$b" ] || fail "$f was not made by both builds"
	if cmp -s "$a" "$b"; then
		echo "same:    $(sha256sum <"$a" | cut -c1-16)  $f"
	else
		echo "DIFFERS: $(sha256sum <"$a" | cut -c1-16) $(sha256sum <"$b" | cut -c1-16)  $f"
		status=1
	fi
done
[ "$status" = 0 ] || fail "two builds of the same commit differ"
echo "ok: two builds of the same commit are the same bytes"
