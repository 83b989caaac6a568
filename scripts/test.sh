#!/bin/sh
# Builds kovrin and runs every test: the native build (behaviour cases,
# static analysis, memory check, manual pages, the .deb with lintian, the
# release built twice and compared), the native build again with clang,
# whose warnings catch what gcc's miss, and its behaviour cases, the
# static build of the Linux tarball,
# the Windows build under Wine, three times (on a Western system with code
# page 1252, on a Japanese system with code page 932, and on a system whose
# code pages are UTF-8, 65001), the 32-bit Windows
# build under 32-bit Wine, and the native build again under
# AddressSanitizer and UBSan.
#
# What the tests need and the machine lacks is installed with apt-get where
# that is possible (as root on Debian).  Without the cross compiler or Wine
# the Windows half is skipped, loudly, and without an analyser or valgrind
# its tests are left out, unless KOVRIN_REQUIRE_ALL=1 (as CI sets it), which
# makes any of that a failure.
set -eu
cd "$(dirname "$0")/.."
# The presets fix no number of jobs: the builds compile, and the tests run,
# as many at once as the machine has processors, unless the caller chose.
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(getconf _NPROCESSORS_ONLN)}
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$CTEST_PARALLEL_LEVEL}
export CTEST_PARALLEL_LEVEL CMAKE_BUILD_PARALLEL_LEVEL

have() { command -v "$1" >/dev/null 2>&1; }
# A banner that nobody can miss in a long log.
skipped() {
	echo "######################################################################"
	for line in "$@"; do printf '## %-64s ##\n' "$line"; done
	echo "######################################################################"
}
have_wine() { have wine64 || [ -x /usr/lib/wine/wine64 ]; }
have_mingw() { have x86_64-w64-mingw32-g++-posix; }
have_mingw32() { have i686-w64-mingw32-g++-posix; }
# 32-bit Wine: its loader, which the 64-bit one hands 32-bit programs to.
have_wine32() { [ -x /usr/lib/wine/wine ]; }
# Wine takes its code page from the C library's locale, which must exist:
# ja_JP.UTF-8 gives 932, the Unicode-only hi_IN.UTF-8 gives 65001.
has_locale() { locale -a 2>/dev/null | grep -qix "$1.utf-\{0,1\}8"; }
have_ja_locale() { has_locale ja_JP; }
have_utf8_locale() { has_locale hi_IN; }
# clang with its libFuzzer, which builds the fuzz target of the lines.
have_fuzzer() {
	have clang++ && printf '%s\n' \
		'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
		clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null
}

# Each line: a command that must be found, then the packages that bring it.
needs="cmake cmake
g++ g++
clang++ clang
googletest googletest
mingw g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
mingw32 g++-mingw-w64-i686-posix binutils-mingw-w64-i686
wine wine64 wine
wine32 wine32:i386
valgrind valgrind
clang-tidy clang-tidy
cppcheck cppcheck
groff groff-base
mandoc mandoc
dpkg-deb dpkg
lintian lintian
git git
gzip gzip
python3 python3
unicode_data unicode-data
fuzzer clang libclang-rt-dev
ja_locale locales
utf8_locale locales"

present() {
	case $1 in
	googletest) [ -f /usr/src/googletest/CMakeLists.txt ] ;;
	unicode_data) [ -f /usr/share/unicode/UnicodeData.txt ] ;;
	fuzzer) have_fuzzer ;;
	mingw) have_mingw ;;
	mingw32) have_mingw32 ;;
	wine) have_wine ;;
	wine32) have_wine32 ;;
	ja_locale) have_ja_locale ;;
	utf8_locale) have_utf8_locale ;;
	*) have "$1" ;;
	esac
}

missing=""
lacking=""
while read -r tool packages; do
	if ! present "$tool"; then
		missing="$missing $packages"
		lacking="$lacking $tool"
	fi
done <<EOF_NEEDS
$needs
EOF_NEEDS

if [ -n "$missing" ]; then
	if [ "$(id -u)" = 0 ] && have apt-get; then
		echo "== installing:$missing"
		export DEBIAN_FRONTEND=noninteractive
		case $missing in
		*:i386*) dpkg --add-architecture i386 ;;
		esac
		apt-get update -qq
		# shellcheck disable=SC2086
		apt-get install -y -qq --no-install-recommends $missing >/dev/null
		for l in ja_JP hi_IN; do
			if ! has_locale $l; then
				echo "== generating the locale $l.UTF-8"
				localedef -i $l -f UTF-8 $l.UTF-8
			fi
		done
	else
		echo "== not root or no apt-get; cannot install:$missing"
	fi
	lacking=""
	while read -r tool packages; do
		present "$tool" || lacking="$lacking $tool"
	done <<EOF_NEEDS
$needs
EOF_NEEDS
fi

if [ -n "$lacking" ] && [ "${KOVRIN_REQUIRE_ALL:-0}" = 1 ]; then
	echo "== FAILED: missing, and every test is required:$lacking" >&2
	exit 1
fi
[ -z "$lacking" ] || echo "== missing, their tests are left out:$lacking"

echo "== native build and tests"
cmake --workflow --preset default

if have clang++; then
	echo "== native build with clang and its tests"
	cmake --workflow --preset clang
else
	skipped "CLANG BUILD SKIPPED: clang++ is missing"
fi

echo "== static build (the Linux tarball) and its tests"
cmake --workflow --preset static

if have_mingw && have_wine; then
	echo "== Windows build and tests under Wine"
	cmake --workflow --preset windows
	if have_ja_locale; then
		echo "== Windows tests under Wine on a Japanese system (code page 932)"
		ctest --preset windows-ja
	else
		skipped "JAPANESE WINDOWS RUN SKIPPED: the locale ja_JP.UTF-8 is missing"
	fi
	if have_utf8_locale; then
		echo "== Windows tests under Wine on a UTF-8 system (code page 65001)"
		ctest --preset windows-utf8
	else
		skipped "UTF-8 WINDOWS RUN SKIPPED: the locale hi_IN.UTF-8 is missing"
	fi
	if have_mingw32 && have_wine32; then
		echo "== 32-bit Windows build and tests under 32-bit Wine"
		cmake --workflow --preset windows32
	else
		skipped "32-BIT WINDOWS SKIPPED: i686 mingw-w64 or 32-bit Wine is missing"
	fi
else
	skipped "WINDOWS HALF SKIPPED: mingw-w64 or Wine is missing; only the" \
		"native build was tested."
fi

echo "== native build and tests under AddressSanitizer and UBSan"
cmake --workflow --preset asan
