#!/bin/sh
# Folders whose host names hold path syntax ("a\b" beside "a/b", dq"x,
# q?, s:x), which no Windows call can make: made on the host in the
# sandbox of drive U:, then walked under Wine with "probe mark".  A name
# is entered only by a short name free of path syntax; where there is
# none, the walk stops with the _chdir line and -1.  Never a folder twice,
# never the folder a name would spell.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE
# With "links" after them, the fixture is a host symbolic link to a
# folder above the start, which Wine follows as a folder (with no reparse
# tag for a program to see), and which the
# command in one subfolder moves away or points elsewhere: the way back
# by the saved path then leads to another folder, and the walk must stop
# there with the _chdir line for that path and -1, having run nowhere
# outside the start's own tree and nowhere twice.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE links
# With "loops", host symbolic links below the start lead back up to a
# folder on the way down, the start and one between, and one leads to a
# folder beside them: a folder on the way down is walked once, and the
# one beside through each way to it, with status 0.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE loops
# With "emptied", a drive's root holds a and b, and the command in a has
# the host remove both, which no Windows call can while a program stands
# in a: the root then lists nothing at all, not even "." and "..", and b
# is a folder that is gone, passed over with status 0.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE emptied
# With "removed", the host removes the start P, on W: too, while the
# command runs in P\a: a is gone and lists nothing, and the way back to P
# stops the walk with the _chdir line for P and -1.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE removed
# With "volumes", as root in a mount namespace of its own and a prefix of
# its own made there: two tmpfs mounts are drives X: and Y:, each with a
# serial number of its own, and a folder on each has inode 2, the file
# index Wine gives it.  A host link from the one on X: leads to the one
# on Y:, which is another folder, walked with status 0.  Without the
# namespace it says so and ends with 77, a test skipped.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE volumes
# With "mounts", as root in a namespace of its own the same way: the start
# is the root of a tmpfs, and another tmpfs is mounted below it.  Neither
# is a drive, so Wine gives both the serial number 0, and both roots one
# index, as it gives a folder of each: they are other folders all the
# same, walked.  A bind mount of the start below it, and a host link back
# up to it from the other tmpfs, lead to the start itself: no loop, each
# folder once, status 0.
#   host_names.sh WINE-RUN.SH KOVRIN.EXE mounts
set -u
run=$1
exe=$2
mode=${3:-names}
# Each mode has a sandbox drive of its own, so that they can run at once,
# but for loops, emptied and removed, which share W: and which ctest runs
# one after the other; volumes and mounts have a prefix of their own.
case $mode in
names) drive=u ;;
links) drive=t ;;
*) drive=w ;;
esac
if { [ "$mode" = volumes ] || [ "$mode" = mounts ]; } &&
	[ -z "${KOVRIN_IN_NAMESPACE:-}" ]; then
	# The prefix's server and services must see the mounts too, so the
	# whole of it is made inside the namespace, on a tmpfs of its own.
	if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
		echo "skipped: no mount namespace of its own to be had here (unshare -m as root)"
		exit 77
	fi
	KOVRIN_IN_NAMESPACE=1 exec unshare -m sh "$0" "$@"
fi
if [ "$mode" = volumes ]; then
	top=$(mktemp -d "${TMPDIR:-/tmp}/kovrin-volumes.XXXXXX")
	if ! { mount -t tmpfs kovrin "$top" && mkdir "$top/x" "$top/y" &&
		mount -t tmpfs kovrin "$top/x" && mount -t tmpfs kovrin "$top/y"; }; then
		echo "no tmpfs mounts in the namespace"; exit 1
	fi
	WINEPREFIX=$top/prefix
	export WINEPREFIX
fi
if [ "$mode" = mounts ]; then
	top=$(mktemp -d "${TMPDIR:-/tmp}/kovrin-mounts.XXXXXX")
	if ! { mount -t tmpfs kovrin "$top" && mkdir "$top/r" &&
		mount -t tmpfs kovrin "$top/r" && mkdir -p "$top/r/x/t2" "$top/r/b" &&
		mount -t tmpfs kovrin "$top/r/x/t2" && mkdir "$top/r/x/t2/y" &&
		mount --bind "$top/r" "$top/r/b"; }; then
		echo "no tmpfs and bind mounts in the namespace"; exit 1
	fi
	ln -s ../../.. "$top/r/x/t2/y/top"
	WINEPREFIX=$top/prefix
	export WINEPREFIX
fi
prefix=${WINEPREFIX:-$(cd "$(dirname "$exe")" && pwd)/wineprefix}
bin=$(cd "$(dirname "$exe")" && pwd)
sandbox=$prefix/sandbox/$drive
failed=0
# "でエラー" as kovrin writes it into a file: UTF-8 where the code page is,
# else Shift_JIS.
if [ "${KOVRIN_EXPECT_ACP:-}" = 65001 ]; then
	utf8=1 failed_text='\343\201\247\343\202\250\343\203\251\343\203\274'
else
	utf8=0 failed_text='\202\305\203\107\203\211\201\133'
fi

# The first run makes the prefix and its drives.
sh "$run" "$exe" >/dev/null || { echo "kovrin.exe does not start"; exit 1; }
[ -d "$sandbox" ] || { echo "no sandbox for drive $drive: in $prefix"; exit 1; }

# Runs kovrin in the sandbox's t, or in $start below it, with
# "probe mark" and then $also; then checks the status and that each
# "folder=count" below it has been marked count times.
walk() {
	expected_status=$1 expected_line=$2
	shift 2
	( cd "$sandbox/t/${start:-.}" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" \
		sh "$run" "$exe" probe mark ${also:-} ) >"$sandbox/out" 2>/dev/null
	status=$?
	if [ "$status" -ne "$expected_status" ]; then
		echo "status $status, not $expected_status"; failed=1
	fi
	if [ -n "$expected_line" ]; then
		printf "%s$failed_text\\r\\n" "$expected_line" >"$sandbox/want"
	else
		: >"$sandbox/want"
	fi
	if ! cmp -s "$sandbox/out" "$sandbox/want"; then
		echo "output:"; od -c "$sandbox/out" | head; failed=1
	fi
	for f in "$@"; do
		dir=${f%=*} want=${f##*=}
		got=$(cat "$sandbox/t/$dir/visits" 2>/dev/null | wc -l)
		if [ "$got" -ne "$want" ]; then
			echo "$dir: marked $got times, not $want"; failed=1
		fi
	done
}

fresh() {
	rm -rf "$sandbox/t" "$sandbox/out" "$sandbox/want"
	mkdir -p "$sandbox/t" && (cd "$sandbox/t" && mkdir -p "$@")
}

if [ "$mode" = links ]; then
	# real/sub holds x and y, and link leads to real.  In x, the one
	# folder with a file "swap", the command moves the link away, which
	# Wine does by renaming its target, and makes the target's path anew:
	# T:\t\link\sub is then another folder, and holds a y of its own.
	# (After the move Wine finds x by its old path no longer, so one
	# "if" covers both.)
	echo "link moved away and its folder made anew: stops"
	fresh real/sub/x real/sub/y
	ln -s real "$sandbox/t/link"
	: >"$sandbox/t/real/sub/x/swap"
	start=link/sub
	also='& if exist swap (move T:\t\link T:\t\moved >nul
	      & mkdir T:\t\real\sub\y)'
	walk 255 '_chdir("T:\t\link\sub")' moved/sub=1 moved/sub/x=1 \
		moved/sub/y=0 real/sub=0 real/sub/y=0
	rm -rf "$sandbox/t" "$sandbox/out" "$sandbox/want"
	exit "$failed"
fi

if [ "$mode" = loops ]; then
	echo "links back up to the start and to a, and one beside: each once, c twice"
	fresh a/b c
	ln -s .. "$sandbox/t/a/up"
	ln -s ../.. "$sandbox/t/a/b/top"
	ln -s ../../a "$sandbox/t/a/b/again"
	ln -s ../c "$sandbox/t/a/side"
	walk 0 "" .=1 a=1 a/b=1 c=2
	rm -rf "$sandbox/t" "$sandbox/out" "$sandbox/want"
	exit "$failed"
fi

if [ "$mode" = emptied ]; then
	echo "root emptied by the host while the command runs in a: b passed over"
	rm -rf "${sandbox:?}"/*
	mkdir "$sandbox/a" "$sandbox/b" && : >"$sandbox/a/go"
	# The output goes outside the drive, whose root must end up empty.
	out=$(mktemp "${TMPDIR:-/tmp}/kovrin-emptied.XXXXXX")
	( cd "$sandbox" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" sh "$run" "$exe" \
		"probe pwd & if exist go (start /unix /bin/rm -rf $sandbox/b $sandbox/a & probe wait-gone W:\a)" ) \
		>"$out" 2>/dev/null
	status=$?
	[ "$status" -eq 0 ] || { echo "status $status, not 0"; failed=1; }
	printf 'W:\\\r\nW:\\a\r\n' >"$out.want"
	cmp -s "$out" "$out.want" || { echo "output:"; od -c "$out" | head; failed=1; }
	if [ -e "$sandbox/a" ] || [ -e "$sandbox/b" ]; then
		echo "a or b is still there"; failed=1
	fi
	rm -rf "$out" "$out.want" "${sandbox:?}"/*
	exit "$failed"
fi

if [ "$mode" = mounts ]; then
	echo "tmpfs roots and folders of one index: each walked once, no loop"
	# Else the case shows nothing: the two roots, and x and y, must have
	# one inode.
	for pair in "r r/x/t2" "r/x r/x/t2/y"; do
		# shellcheck disable=SC2086
		set -- $pair
		if [ "$(stat -c %i "$top/$1")" != "$(stat -c %i "$top/$2")" ]; then
			echo "$1 and $2 differ in inode"; failed=1
		fi
	done
	( cd "$top/r" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" \
		sh "$run" "$exe" probe mark ) >"$top/out" 2>/dev/null
	status=$?
	[ "$status" -eq 0 ] || { echo "status $status, not 0"; failed=1; }
	[ ! -s "$top/out" ] || { echo "output:"; od -c "$top/out" | head; failed=1; }
	for d in r r/x r/x/t2 r/x/t2/y; do
		n=$(cat "$top/$d/visits" 2>/dev/null | wc -l)
		[ "$n" -eq 1 ] || { echo "$d: marked $n times, not 1"; failed=1; }
	done
	wineserver -k 2>/dev/null
	wineserver -w
	umount "$top/r/b" "$top/r/x/t2" "$top/r" "$top"
	rmdir "$top"
	exit "$failed"
fi

if [ "$mode" = removed ]; then
	echo "the start removed by the host while the command runs below it: stops"
	rm -rf "${sandbox:?}"/*
	mkdir -p "$sandbox/P/a" && : >"$sandbox/P/a/go"
	out=$(mktemp "${TMPDIR:-/tmp}/kovrin-removed.XXXXXX")
	( cd "$sandbox/P" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" sh "$run" "$exe" \
		"probe pwd & if exist go (start /unix /bin/rm -rf $sandbox/P & probe wait-gone W:\P\a)" ) \
		>"$out" 2>/dev/null
	status=$?
	[ "$status" -eq 255 ] || { echo "status $status, not 255"; failed=1; }
	printf 'W:\\P\r\nW:\\P\\a\r\n' >"$out.want"
	printf "%s$failed_text\\r\\n" '_chdir("W:\P")' >>"$out.want"
	cmp -s "$out" "$out.want" || { echo "output:"; od -c "$out" | head; failed=1; }
	[ ! -e "$sandbox/P" ] || { echo "P is still there"; failed=1; }
	rm -rf "$out" "$out.want" "${sandbox:?}"/*
	exit "$failed"
fi

if [ "$mode" = volumes ]; then
	echo "a host link from X:\\s to Y:\\o, one inode on two file systems: walked"
	mkdir "$top/x/s" "$top/y/o" && ln -s "$top/y/o" "$top/x/s/l"
	# Else the two are one file index, and the case shows nothing.
	if [ "$(stat -c %i "$top/x/s")" != "$(stat -c %i "$top/y/o")" ]; then
		echo "the folders on the two file systems differ in inode"; failed=1
	fi
	# The first run made the prefix; the drives are added after it, and
	# the services started by the next run give each its serial number.
	ln -s "$top/x" "$WINEPREFIX/dosdevices/x:"
	ln -s "$top/y" "$WINEPREFIX/dosdevices/y:"
	wineserver -w
	( cd "$top/x/s" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" \
		sh "$run" "$exe" probe mark ) >"$top/out" 2>/dev/null
	status=$?
	[ "$status" -eq 0 ] || { echo "status $status, not 0"; failed=1; }
	[ ! -s "$top/out" ] || { echo "output:"; od -c "$top/out" | head; failed=1; }
	for d in x/s y/o; do
		n=$(cat "$top/$d/visits" 2>/dev/null | wc -l)
		[ "$n" -eq 1 ] || { echo "$d: marked $n times, not 1"; failed=1; }
	done
	wineserver -k 2>/dev/null
	wineserver -w
	umount "$top/x" "$top/y" "$top"
	rmdir "$top"
	exit "$failed"
fi

echo "dq\"x and q? by their short names"
fresh 'dq"x/in' 'q?/in'
walk 0 "" .=1 'dq"x=1' 'dq"x/in=1' 'q?=1' 'q?/in=1'

# Wine's short names for these hold "\" and ":" themselves.
printf '%s\n' 'a\b beside a/b: stops at a\b, walks a and a/b at most once'
fresh 'a\b/only' a/b
walk 255 '_chdir("a\b")' 'a\b=0' 'a\b/only=0'
for d in . a a/b; do
	n=$(cat "$sandbox/t/$d/visits" 2>/dev/null | wc -l)
	[ "$n" -le 1 ] || { echo "$d: marked $n times"; failed=1; }
done

echo "s:x: stops there"
fresh 's:x/in'
walk 255 '_chdir("s:x")' .=1 's:x=0' 's:x/in=0'

# Wine's short name for both is _A~~~NGP, which leads to whichever it
# finds first.
echo "한A beside 한a: never one twice"
fresh 한A 한a
( cd "$sandbox/t" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" \
	sh "$run" "$exe" probe mark ) >"$sandbox/out" 2>/dev/null
status=$?
for d in 한A 한a; do
	n=$(cat "$sandbox/t/$d/visits" 2>/dev/null | wc -l)
	[ "$n" -le 1 ] || { echo "$d: marked $n times"; failed=1; }
	[ "$status" -ne 0 ] || [ "$n" -eq 1 ] || { echo "$d: missed, status 0"; failed=1; }
done
lines=$(wc -l <"$sandbox/out")
if [ "$status" -eq 0 ] && [ "$lines" -ne 0 ] || { [ "$status" -ne 0 ] &&
	{ [ "$status" -ne 255 ] || [ "$lines" -ne 1 ] ||
	  ! grep -q '^_chdir("' "$sandbox/out"; }; }; then
	echo "status $status with $lines lines"; failed=1
fi

# On UTF-8 both names are exact, and neither needs a short name.
if [ "$utf8" = 1 ]; then
	echo "started in 한A: runs there, by its own name"
else
	echo "started in 한A: runs nothing, not even in 한a"
fi
fresh 한A 한a
( cd "$sandbox/t/한A" && WINEPATH="Z:$(echo "$bin" | tr / '\\')" \
	sh "$run" "$exe" probe mark ) >"$sandbox/out" 2>/dev/null
status=$?
if [ "$utf8" = 1 ]; then
	: >"$sandbox/want"
	want_status=0 want_a=1
else
	printf "_getcwd()$failed_text\\r\\n" >"$sandbox/want"
	want_status=255 want_a=0
fi
cmp -s "$sandbox/out" "$sandbox/want" || { echo "output:"; od -c "$sandbox/out" | head; failed=1; }
[ "$status" -eq "$want_status" ] || { echo "status $status, not $want_status"; failed=1; }
n=$(cat "$sandbox/t/한A/visits" 2>/dev/null | wc -l)
[ "$n" -eq "$want_a" ] || { echo "한A: marked $n times, not $want_a"; failed=1; }
[ ! -e "$sandbox/t/한a/visits" ] || { echo "한a: marked"; failed=1; }

rm -rf "$sandbox/t" "$sandbox/out" "$sandbox/want"
exit "$failed"
