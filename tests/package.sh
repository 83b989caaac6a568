#!/bin/sh
# Makes the package of a build folder and tries it as a user would:
#   package.sh deb BUILD VERSION       the .deb checked by lintian and
#                                      unpacked with dpkg -x
#   package.sh tgz BUILD VERSION       the Linux tarball unpacked, its
#                                      kovrin static
#   package.sh zip BUILD VERSION WINN  the ZIP for win32 or win64 unpacked,
#                                      its kovrin.exe run under Wine
# VERSION is the project's, as the build names the packages.  Every way the
# installed program must print the banner and usage line.
set -eu
kind=$1
build=$(cd "$2" && pwd)
version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The banner and usage line, Shift_JIS bytes made by iconv from the text,
# with the platform's line end.
expected() {
	printf "kovrin %s  Copyright (C) 2026 the kovrin developers$1" "$version"
	printf '%s' '実行したい場所に移動して kovrin <実行するコマンド...>' |
		iconv -f UTF-8 -t CP932 || fail "iconv has no CP932"
	printf "$1"
}

# Runs an installed kovrin without arguments, outside a UTF-8 locale.
run_native() {
	(cd "$work" && LC_ALL=C "$1" >"$work/got"; echo $? >"$work/rc")
	expected '\n' >"$work/want"
}

# Fails unless every file of the list lies below the folder.
has_files() {
	dir=$1
	shift
	for f in "$@"; do
		[ -f "$dir/$f" ] || fail "the $kind lacks $f"
	done
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
	{ cat "$work/cpack.log"; fail "cpack failed"; }

docs="README.md README.ja.md copyright changelog.gz"
pages="share/man/man1/kovrin.1.gz share/man/ja/man1/kovrin.1.gz"
case $kind in
deb)
	deb=$work/out/kovrin_${version}_amd64.deb
	[ -f "$deb" ] || fail "no $deb"
	dpkg-deb -f "$deb" Version | grep -qxF "$version" || fail "deb version is not $version"
	# lintian prints a note when it runs as root; every tag is a failure.
	lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
		{ cat "$work/lintian"; fail "lintian found errors or warnings"; }
	grep -v '^running with root privileges' "$work/lintian" || true
	dpkg -x "$deb" "$work/root"
	has_files "$work/root/usr" bin/kovrin $pages
	has_files "$work/root/usr/share/doc/kovrin" $docs
	run_native "$work/root/usr/bin/kovrin"
	;;
tgz)
	tgz=$work/out/kovrin-$version-linux-x86_64.tar.gz
	[ -f "$tgz" ] || fail "no $tgz"
	tar -xzf "$tgz" -C "$work"
	top=$work/kovrin-$version-linux-x86_64
	has_files "$top" bin/kovrin $pages
	has_files "$top/share/doc/kovrin" $docs LICENSE
	readelf -d "$top/bin/kovrin" >"$work/dynamic" 2>&1 || true
	if grep -q NEEDED "$work/dynamic"; then
		cat "$work/dynamic"
		fail "the tarball's kovrin needs shared libraries"
	fi
	run_native "$top/bin/kovrin"
	;;
zip)
	zip=$work/out/kovrin-$version-$4.zip
	[ -f "$zip" ] || fail "no $zip"
	mkdir "$work/unzipped"
	(cd "$work/unzipped" && cmake -E tar xf "$zip")
	has_files "$work/unzipped" kovrin.exe README.md README.ja.md LICENSE.txt \
		kovrin.txt kovrin.ja.txt
	(cd "$work" && WINEPREFIX=$build/wineprefix \
		sh "$here/../cmake/wine-run.sh" "$work/unzipped/kovrin.exe" >"$work/got"
	 echo $? >"$work/rc")
	expected '\r\n' >"$work/want"
	;;
*)
	fail "unknown kind $kind"
	;;
esac

[ "$(cat "$work/rc")" = 0 ] || fail "the installed program exited with $(cat "$work/rc")"
cmp "$work/want" "$work/got" || {
	echo "expected:"; od -c "$work/want"; echo "got:"; od -c "$work/got"
	fail "the installed program's usage text differs"
}
echo "ok: $kind package installs and runs"
