#!/bin/sh
# Runs the POSIX examples of the READMEs and the manual pages as they are
# written there, each in a scratch tree made for it, and checks what each
# did, not only its status.  An example is the code block after a marker:
# "<!-- checked: NAME -->" in Markdown, '.\" checked: NAME' in a manual
# page; NAME picks the tree and the check below.  In a block with prompts
# ("~/proj$ "), a prompt's line is a command and the lines after it up to
# the next prompt are its output, with /home/me/proj standing for the
# tree; in a block without, every line is a command.
#   docs_examples.sh KOVRIN SOURCE-DIR
set -u
[ $# -eq 2 ] || { echo "usage: docs_examples.sh KOVRIN SOURCE-DIR" >&2; exit 2; }
kovrin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
src=$2
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
# Open to uid 65534 too, which runs the example that needs a folder it
# cannot enter; kovrin is copied in, out of a build folder it may not
# reach.
chmod 755 "$work"
mkdir "$work/bin"
cp "$kovrin" "$work/bin/kovrin"
PATH=$work/bin:$PATH
export PATH
failures=0
fail() {
	echo "FAIL: $doc, $name: $*"
	failures=$((failures + 1))
}

# The block after the marker NAME in the document, unescaped where it is
# a manual page.
block() {
	case $1 in
	*.md)
		awk -v m="<!-- checked: $2 -->" '
			$0 == m { found = 1; next }
			found == 1 && /^```/ { found = 2; next }
			found == 2 && /^```/ { exit }
			found == 2 { print }' "$1" ;;
	*)
		awk -v m=".\\\\\" checked: $2" '
			$0 == m { found = 1; next }
			found == 1 && $0 == ".EX" { found = 2; next }
			found == 2 && $0 == ".EE" { exit }
			found == 2 {
				gsub(/\\\(aq/, "\047"); gsub(/\\\(dq/, "\"")
				gsub(/\\-/, "-"); gsub(/\\&/, ""); gsub(/\\e/, "\\")
				print
			}' "$1" ;;
	esac
}

# A fresh tree: each argument a path below it, "x/" a folder, "x" a file
# holding its own name.
tree() {
	top=$work/t$$.$(date +%s%N)
	mkdir -p "$top/proj"
	for item; do
		case $item in
		*/) mkdir -p "$top/proj/$item" ;;
		*/*) mkdir -p "$top/proj/${item%/*}"
		     printf '%s\n' "$item" >"$top/proj/$item" ;;
		*) printf '%s\n' "$item" >"$top/proj/$item" ;;
		esac
	done
	chmod -R a+rX "$top"
	proj=$top/proj
}

# Runs the block's commands in the tree, one by one, each command's
# output to out.N and the expected output to expected.N (0-based), the
# tree's path put in for /home/me/proj.
run_block() {
	printf '%s\n' "$1" | awk -v dir="$top" '
		/^~\/proj\$ / { n++; sub(/^~\/proj\$ /, ""); print > (dir "/cmd." n); prompted = 1; next }
		prompted { print >> (dir "/expected." n); next }
		NF { n++; print > (dir "/cmd." n) }'
	i=1
	while [ -f "$top/cmd.$i" ]; do
		touch "$top/expected.$i"
		sed "s|/home/me/proj|$proj|g" "$top/expected.$i" >"$top/want.$i"
		(cd "$proj" && $runner sh "$top/cmd.$i") >"$top/out.$i" 2>&1
		i=$((i + 1))
	done
}

same() {
	cmp -s "$1" "$2" || { fail "$3"; echo "expected:"; cat "$1"; echo "actual:"; cat "$2"; }
}

# The folders of the tree in the walk's order: find lists depth first,
# each folder before what is in it, in the listing's order, as kovrin.
folders() {
	(cd "$proj" && find "$proj" -type d)
}

check() {
	name=$1
	runner=
	case $name in
	bak)
		tree src/ a.bak src/b.bak src/b.bakup keep.txt
		run_block "$2"
		[ ! -e "$proj/a.bak" ] && [ ! -e "$proj/src/b.bak" ] || fail "a .bak file is left"
		[ -f "$proj/src/b.bakup" ] && [ -f "$proj/keep.txt" ] || fail "another file is gone"
		same "$top/want.1" "$top/out.1" "it printed something" ;;
	pwd)
		tree src/win32/ docs/
		run_block "$2"
		sort "$top/want.1" >"$top/want.sorted"
		sort "$top/out.1" >"$top/out.sorted"
		same "$top/want.sorted" "$top/out.sorted" "not the folders shown"
		folders >"$top/order"
		same "$top/order" "$top/out.1" "not in the walk's order" ;;
	join)
		tree src/win32/ .git/objects/ list.txt src/list.txt
		run_block "$2"
		find "$proj" -type d | sed 's/.*/a b/' >"$top/want.echo"
		same "$top/want.echo" "$top/out.1" "not one \"a b\" a folder"
		for d in $(find "$proj" -type d); do
			ls "$d" >"$top/listed"
			same "$top/listed" "$d/list.txt" "no fresh list.txt in $d"
		done ;;
	case)
		tree src/win32/ .git/objects/ .github/
		run_block "$2"
		for d in $(find "$proj" -type d); do
			case $d in
			*/.git|*/.git/*) [ ! -e "$d/list.txt" ] || fail "a list.txt in $d" ;;
			*) ls "$d" >"$top/listed"; same "$top/listed" "$d/list.txt" "no list.txt in $d" ;;
			esac
		done ;;
	stop)
		if [ "$(id -u)" = 0 ]; then
			command -v setpriv >/dev/null ||
				{ echo "skipped $doc, $name: root without setpriv"; return; }
			runner="setpriv --reuid=65534 --regid=65534 --clear-groups"
		fi
		tree locked/ a.tmp locked/b.tmp
		chmod 777 "$proj"
		chmod 0 "$proj/locked"
		LC_ALL=C.UTF-8
		export LC_ALL
		run_block "$2"
		unset LC_ALL
		chmod 755 "$proj/locked"
		same "$top/want.1" "$top/out.1" "not the line and status shown"
		[ ! -e "$proj/a.tmp" ] && [ -e "$proj/locked/b.tmp" ] ||
			fail "not removed before the stop only" ;;
	locale)
		tree src/win32/ a.tmp src/win32/b.tmp keep.txt
		run_block "$2"
		[ -z "$(find "$proj" -name '*.tmp')" ] || fail "a .tmp file is left"
		[ -f "$proj/keep.txt" ] || fail "another file is gone"
		[ ! -s "$top/out.1" ] || fail "it printed something" ;;
	count)
		tree a/ .hidden/ b/.x f .f "$(printf 'n\nl')"
		run_block "$2"
		for d in "$proj" "$proj/a" "$proj/.hidden" "$proj/b"; do
			n=$(find "$d" -mindepth 1 -maxdepth 1 -printf x | wc -c)
			grep -Fqx "$n $d" "$top/out.1" || fail "no \"$n $d\""
		done
		[ "$(wc -l <"$top/out.1")" -eq 4 ] || fail "not one line a folder" ;;
	fetch)
		command -v git >/dev/null || { echo "skipped $doc, $name: no git"; return; }
		tree plain/
		g() { git -c user.name=k -c user.email=k@k -c init.defaultBranch=main "$@"; }
		g init -q --bare "$top/origin.git"
		g clone -q "$top/origin.git" "$top/writer" 2>/dev/null
		g -C "$top/writer" commit -q --allow-empty -m one
		g -C "$top/writer" push -q origin HEAD:main
		g clone -q "$top/origin.git" "$proj/plain/checkout"
		g -C "$top/writer" commit -q --allow-empty -m two
		g -C "$top/writer" push -q origin HEAD:main
		run_block "$2"
		[ "$(g -C "$proj/plain/checkout" rev-parse origin/main)" = \
		  "$(g -C "$top/writer" rev-parse HEAD)" ] || fail "the checkout did not fetch" ;;
	obsolete)
		nl=$(printf 'nl\n.'); nl=${nl%.}
		tree "gone/OBSOLETE" gone/below/ keep/deep/ "keep/deep/old/OBSOLETE" \
			"$nl/OBSOLETE" nl/ "nl x/" "nl x/f"
		run_block "$2"
		for gone in gone "keep/deep/old" "$nl"; do
			[ ! -e "$proj/$gone" ] || fail "$gone is still there"
		done
		for kept in keep/deep nl "nl x/f"; do
			[ -e "$proj/$kept" ] || fail "$kept was removed"
		done ;;
	*)
		fail "no check of this name" ;;
	esac
}

# Every document and the examples it must hold, so that a marker lost
# in an edit is a failure rather than an example no longer run.
for doc_names in "README.md bak pwd join case stop locale" \
		 "README.ja.md bak pwd join case stop locale" \
		 "man/kovrin.1.in count fetch obsolete" \
		 "man/kovrin.ja.1.in count fetch obsolete"; do
	set -- $doc_names
	doc=$1
	shift
	for name; do
		text=$(block "$src/$doc" "$name")
		if [ -z "$text" ]; then
			fail "no example marked"
			continue
		fi
		check "$name" "$text"
	done
done
[ "$failures" -eq 0 ] || { echo "$failures example(s) do not do what the docs say"; exit 1; }
echo "every example ran as written"
