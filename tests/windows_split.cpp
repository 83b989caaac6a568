// Random command lines against the C runtime's own split: whatever the
// quotes, backslashes and characters of a line, kovrin runs exactly the
// arguments the runtime splits from the wide command line, or refuses.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"

// What a line is made of: the runtime's syntax (blanks, tabs, quotes, ""
// and runs of backslashes, which count only before a quote), plain
// letters, and characters that some ANSI code page lacks or turns by best
// fit into syntax (U+3000 into a blank and U+FF02 into a quote on 1252),
// and an emoji of two UTF-16 units.
static const char *const PIECES[] = {
	" ", "\t", "\"", "\"\"", "\\", "\\\\", "\\\\\\", "\\\\\\\\",
	"a", "b", "x", "é", "表", "한", "\u3000", "\uff02", "\U0001F600",
};
static const size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];

// Lines, and pieces in a line at most: at most 40 bytes, far below the
// 259 bytes kovrin joins.  Under Wine each line costs two or three process
// starts of 30 to 70 ms.
enum { LINES = 300, MOST_PIECES = 10 };

// Seconds any one run may take: a hang fails its line, not the suite.
enum { RUN_LIMIT = 30 };

// A linear congruential generator, the multiplier and increment of the C
// standard's sample rand(), from a fixed start: the same lines on every
// run and every code page, so that a failing line fails again.  Its low
// bits repeat soon, so picks take the high ones.
enum : unsigned { LCG_START = 2, LCG_MULTIPLIER = 1103515245u, LCG_INCREMENT = 12345u };

struct tail_generator {
	unsigned state = LCG_START;

	unsigned next(unsigned bound)
	{
		state = state * LCG_MULTIPLIER + LCG_INCREMENT;
		return (state >> 16) % bound;
	}
};

// A tail of one to MOST_PIECES pieces, with at least one argument in it:
// a line of blanks alone would ask kovrin for its usage.
static std::string random_tail(tail_generator *gen)
{
	std::string tail;
	unsigned n = 1 + gen->next(MOST_PIECES);

	for (unsigned i = 0; i < n; i++)
		tail += PIECES[gen->next(PIECE_COUNT)];
	if (tail.find_first_not_of(" \t") == std::string::npos)
		tail += "a";
	return tail;
}

// The arguments of a line of "[a][b]...", which no argument here can
// be mistaken for: no piece holds a bracket or a line end.
static bool bracketed(const std::string &out, std::vector<std::string> *args)
{
	const std::string end = line_end();

	if (out.size() < end.size() ||
	    out.compare(out.size() - end.size(), end.size(), end) != 0)
		return false;
	std::string s = out.substr(0, out.size() - end.size());
	for (size_t at = 0; at < s.size();) {
		size_t close = s.find(']', at);
		if (s[at] != '[' || close == std::string::npos)
			return false;
		args->push_back(s.substr(at + 1, close - at - 1));
		at = close + 1;
	}
	return true;
}

// The probe prints the wide argv as the runtime splits the line; kovrin,
// given the same line, must run those arguments, each followed by a blank,
// where the ANSI code page holds every one, and else refuse.  A line whose
// arguments are all held reads the same in the code page, so refusing it
// would be a split of kovrin's own that differs from the runtime's.  The
// probe as COMSPEC shows the line it was handed as it stands.
TEST(kovrin_windows, runs_exactly_the_runtimes_split_or_refuses_for_random_command_lines)
{
	fixture fx;
	const std::string cwd = narrow(fx.root.wstring(), CP_UTF8);
	const std::string probe = utf8_path(probe_program());
	const std::string kovrin = utf8_path(kovrin_program());
	tail_generator gen;
	int ran = 0, refused = 0, failed = 0;

	for (int i = 0; i < LINES && failed < 10; i++) {
		const std::string tail = random_tail(&gen);
		SCOPED_TRACE("line " + std::to_string(i) + ": kovrin " + tail);
		run_options split;
		split.utf8 = true;
		split.time_limit = RUN_LIMIT;
		split.line = "wargv " + tail;

		run_result a = run_program(probe, {}, cwd, split);

		std::vector<std::string> args;
		if (a.status != 0 || !bracketed(a.out, &args) || args.empty()) {
			ADD_FAILURE() << "the runtime's split: status " << a.status
				      << ", " << a.out;
			failed++;
			continue;
		}
		run_options opt;
		opt.utf8 = true;
		opt.time_limit = RUN_LIMIT;
		opt.line = tail;
		opt.env = {"COMSPEC=" + probe, "KOVRIN_PROBE_RAW=1"};

		run_result b = run_program(kovrin, {}, cwd, opt);

		std::string joined;
		for (const std::string &arg : args)
			joined += arg + " ";
		bool held = std::all_of(args.begin(), args.end(), code_page_holds);
		std::string expected =
			held ? "status 0: " + with_line_ends("[" + joined + "]\n")
			     : "status -1: " + bad_character_error();
		std::string actual = "status " + std::to_string(b.status) + ": " + b.out;
		EXPECT_EQ(actual, expected) << "the runtime's split: " << a.out;
		if (actual != expected)
			failed++;
		else if (held)
			ran++;
		else
			refused++;
	}
	EXPECT_EQ(failed, 0) << "failing lines; the run stops at 10";

	RecordProperty("ran", ran);
	RecordProperty("refused", refused);
	printf("code page %u: %d lines ran, %d refused\n", ansi_code_page(), ran,
	       refused);
	// Both kinds must be in the sample: every ANSI code page but UTF-8
	// lacks the emoji, and UTF-8 holds every piece.
	ASSERT_GT(ran, 0);
	if (ansi_code_page() != CP_UTF8) {
		ASSERT_GT(refused, 0);
	}
}
