#!/bin/sh
# Makes the packages of a build folder and tries them as a user would:
#   package.sh deb BUILD   the .deb unpacked with dpkg -x, the .tar.gz listed
#   package.sh zip BUILD   the ZIP unpacked, its kovrin.exe run under Wine
# Either way the installed program must print the banner and usage line.
set -eu
kind=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The banner and usage line, Shift_JIS bytes, with the platform's line end.
expected() {
	printf "kovrin 0.06  Copyright (C) 2026 the kovrin developers$1"
	printf '\216\300\215\163\202\265\202\275\202\242\217\352\217\212\202\311'
	printf '\210\332\223\256\202\265\202\304 kovrin <'
	printf '\216\300\215\163\202\267\202\351\203\122\203\175\203\223\203\150'
	printf "...>$1"
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
	{ cat "$work/cpack.log"; fail "cpack failed"; }

case $kind in
deb)
	deb=$work/out/kovrin_0.06_amd64.deb
	tgz=$work/out/kovrin-0.06-Linux.tar.gz
	[ -f "$deb" ] || fail "no $deb"
	[ -f "$tgz" ] || fail "no $tgz"
	dpkg-deb -f "$deb" Version | grep -qx '0.06' || fail "deb version is not 0.06"
	dpkg -x "$deb" "$work/root"
	for f in usr/bin/kovrin usr/share/man/man1/kovrin.1 \
		usr/share/man/ja/man1/kovrin.1 usr/share/doc/kovrin/README.md \
		usr/share/doc/kovrin/README.ja.md usr/share/doc/kovrin/LICENSE; do
		[ -f "$work/root/$f" ] || fail "the .deb lacks $f"
	done
	tar -tzf "$tgz" | grep -qx 'kovrin-0.06-Linux/bin/kovrin' ||
		fail "the .tar.gz lacks bin/kovrin"
	# Shift_JIS is what it writes outside a UTF-8 locale.
	(cd "$work" && LC_ALL=C "$work/root/usr/bin/kovrin" >"$work/got"; echo $? >"$work/rc")
	expected '\n' >"$work/want"
	;;
zip)
	zip=$work/out/kovrin-0.06-win64.zip
	[ -f "$zip" ] || fail "no $zip"
	mkdir "$work/unzipped"
	(cd "$work/unzipped" && cmake -E tar xf "$zip")
	for f in kovrin.exe README.md README.ja.md LICENSE.txt; do
		[ -f "$work/unzipped/$f" ] || fail "the ZIP lacks $f"
	done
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
