#!/bin/sh
# Builds every release artifact of the last commit, from a clean export of
# it, and writes them with their SHA256SUMS into DIR:
#   sh scripts/release.sh DIR
# The artifacts are reproducible: every time in them is the last commit's
# (SOURCE_DATE_EPOCH), so the same commit gives the same bytes wherever and
# whenever it is built.  KOVRIN_RELEASE_WORK=FOLDER builds in FOLDER and
# keeps it, so that the builds themselves can be compared.
set -eu
[ $# -eq 1 ] || { echo "usage: sh scripts/release.sh DIR" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

if [ -n "${KOVRIN_RELEASE_WORK:-}" ]; then
	work=$KOVRIN_RELEASE_WORK
	rm -rf "$work"
	mkdir -p "$work"
else
	work=$(mktemp -d)
	trap 'rm -rf "$work"' EXIT
fi

git -C "$top" rev-parse --verify -q HEAD >/dev/null ||
	{ echo "release.sh: $top is not a git checkout with a commit" >&2; exit 1; }
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
	echo "== note: uncommitted changes are not in the release; it is built from HEAD"
fi
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# The build and its archives must not depend on who builds, where, or in
# which locale and time zone.
export TZ=UTC LC_ALL=C
umask 022

mkdir "$work/src" "$work/out"
git -C "$top" archive --format=tar HEAD | tar -xf - -C "$work/src"

# Each preset, its package, and the name the artifact gets.
for preset in default static windows windows32; do
	echo "== release: $preset"
	(cd "$work/src" &&
	 cmake --preset "$preset" -DBUILD_TESTING=OFF >"$work/$preset.log" 2>&1 &&
	 cmake --build --preset "$preset" >>"$work/$preset.log" 2>&1 &&
	 cpack --config "build/$preset/CPackConfig.cmake" -B "$work/out" \
		>>"$work/$preset.log" 2>&1) ||
		{ cat "$work/$preset.log"; echo "release.sh: $preset failed" >&2; exit 1; }
done

version=$(sed -n 's/^#define KOVRIN_VERSION "\(.*\)"$/\1/p' \
	"$work/src/build/default/generated/version.h")
artifacts="kovrin_${version}_amd64.deb kovrin-${version}-linux-x86_64.tar.gz
kovrin-${version}-win64.zip kovrin-${version}-win32.zip"
for a in $artifacts; do
	[ -f "$work/out/$a" ] || { echo "release.sh: no $a was made" >&2; exit 1; }
	cp "$work/out/$a" "$out/$a"
done
# shellcheck disable=SC2086
(cd "$out" && sha256sum $artifacts >SHA256SUMS)
echo "== release artifacts in $out:"
(cd "$out" && ls -l $artifacts SHA256SUMS)
