#!/bin/sh
# Runs the Wine halves of the suite (windows, windows-ja, windows-utf8,
# windows32) N times, each time on fresh prefixes, and says how many runs
# failed and which cases failed how often.  A case that fails now and then is a fault
# to find, not to retry; this is how it shows itself.
#
#   sh scripts/soak.sh N
#
# The logs of failed halves are kept in the folder it names at the end.
set -eu
cd "$(dirname "$0")/.."
[ $# -eq 1 ] && [ "$1" -gt 0 ] 2>/dev/null || {
	echo "usage: sh scripts/soak.sh N" >&2
	exit 2
}
halves="windows windows-ja windows-utf8 windows32"
prefixes="build/windows/wineprefix build/windows/wineprefix-ja build/windows/wineprefix-utf8 build/windows32/wineprefix"

for build in windows windows32; do
	cmake --preset "$build" >/dev/null
	cmake --build --preset "$build" >/dev/null
done

logs=$(mktemp -d "${TMPDIR:-/tmp}/kovrin-soak.XXXXXX")
failed_runs=0
i=1
while [ "$i" -le "$1" ]; do
	# A prefix's server outlives the last test by a few seconds and
	# writes the registry as it ends.
	for prefix in $prefixes; do
		[ ! -d "$prefix" ] || WINEPREFIX=$PWD/$prefix wineserver -w
		rm -rf "$prefix" "$prefix.lock"
	done
	ok=1
	for half in $halves; do
		log=$logs/run$i-$half.log
		if ctest --preset "$half" >"$log" 2>&1; then
			rm -f "$log"
			continue
		fi
		ok=0
		# ctest's summary: "	 15 - case.name  # GetParam() = ... (Failed)"
		sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9][0-9]* - \([^ ]*\).*(\([^)]*\))$/\1 (\2)/p' \
			"$log" | sed "s/^/$half: /" >>"$logs/failures"
	done
	if [ "$ok" = 1 ]; then
		echo "run $i of $1: passed"
	else
		failed_runs=$((failed_runs + 1))
		echo "run $i of $1: FAILED"
	fi
	i=$((i + 1))
done

echo "== $failed_runs of $1 runs failed"
if [ "$failed_runs" = 0 ]; then
	rm -rf "$logs"
	exit 0
fi
if [ -s "$logs/failures" ]; then
	echo "== failed cases, with how often:"
	sort "$logs/failures" | uniq -c | sort -rn
fi
echo "== logs of the failed halves: $logs"
exit 1
