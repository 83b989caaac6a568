// Behaviour of kovrin, case by case, on whichever platform it was built
// for: /bin/sh runs the commands on POSIX, cmd.exe on Windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "platform.h"

using args_t = std::vector<std::string>;

static const char BANNER_AND_USAGE[] = "{BANNER}{USAGE}";

// The encodings a line is made in, short for the tables: UTF-8, Shift_JIS
// with Shift_JIS names, Shift_JIS texts with the names as they are.
static const text_encoding U8 = ENCODING_UTF8;
static const text_encoding SJ = ENCODING_SHIFT_JIS;
static const text_encoding RAW = ENCODING_SHIFT_JIS_RAW_NAME;

struct walk_case {
	const char *name;       // what kovrin does, as a sentence
	const char *tree;       // made below the start folder, see fixture
	args_t args;            // kovrin's arguments
	args_t windows_args;    // cmd.exe's spelling, where it differs
	std::string expected;   // standard output, see expected_text
	int status;             // what main returns
	const char *present;    // paths below the start folder made by the run
	const char *absent;     // paths the run removed
	const char *run_as;     // start a copy of kovrin under this name
};

static void PrintTo(const walk_case &c, std::ostream *os)
{
	*os << c.name;
}

static const walk_case CASES[] = {
	{"prints_banner_and_usage_when_called_without_arguments", "a/", {}, {},
	 BANNER_AND_USAGE, 0, "", "", nullptr},
	{"names_itself_kovrin_whatever_name_it_was_started_under", "", {}, {},
	 BANNER_AND_USAGE, 0, "", "", "renamed"},
	{"runs_once_in_a_folder_without_subfolders", "", {"probe", "pwd"}, {},
	 "{R}\n", 0, "", "", nullptr},
	{"visits_every_folder_once_parents_first_in_listing_order",
	 "b/ a/ a/x/ a/x/y/ a/f.txt c.d/ .hidden/ m/n/ m/x.d z/ q/ sub q/dir",
	 {"probe", "pwd"}, {}, "{WALK}", 0, "", "", nullptr},
	{"joins_arguments_losing_their_grouping", "",
	 {"probe", "args", "a  b", "c"}, {}, "[a][b][c]\n", 0, "", "", nullptr},
	{"ends_the_command_line_with_one_blank", "", {"echo", "a", "b\\"},
	 {"echo", "a", "b"}, "a b \n", 0, "", "", nullptr},
	{"hands_on_a_redirection_that_takes_effect_in_every_folder", "a/ a/b/",
	 {"probe pwd > list.txt"}, {}, "", 0,
	 "list.txt a/list.txt a/b/list.txt", "", nullptr},
	{"hands_on_command_separators", "a/", {"probe args 1 && probe args 2"},
	 {}, "[1]\n[2]\n[1]\n[2]\n", 0, "", "", nullptr},
	{"goes_on_when_the_command_fails_everywhere", "a/ a/b/ c/",
	 {"probe", "fail"}, {}, "{WALK}", 0, "", "", nullptr},
	{"walks_folders_the_command_makes_and_not_those_it_removes", "gone/",
	 {"probe", "swap"}, {}, "{R}\n{R}/new\n", 0, "new", "gone", nullptr},
	{"goes_on_when_the_interpreter_cannot_find_the_command", "a/ a/b/",
	 {"probe pwd && no-such-command-for-kovrin"}, {}, "{WALK}", 0, "", "",
	 nullptr},
	// Nothing may run in the tree: "a/" would show it.
	{"prints_banner_and_usage_for_a_lone_help_request", "a/", {"--help"},
	 {}, BANNER_AND_USAGE, 0, "", "", nullptr},
	{"prints_banner_and_usage_for_the_platforms_own_help_switch", "a/",
	 {"--help"}, {"/?"}, BANNER_AND_USAGE, 0, "", "", nullptr},
	{"prints_its_banner_for_a_lone_version_request", "a/", {"--version"},
	 {}, "{BANNER}", 0, "", "", nullptr},
	{"runs_a_help_request_that_is_not_alone_as_a_command", "a/",
	 {"probe", "args", "--help"}, {}, "[--help]\n[--help]\n", 0, "", "",
	 nullptr},
	// First on a longer line a request is the first word of the command,
	// which the interpreter cannot find, and the rest of the line runs.
	{"runs_a_version_request_with_anything_after_it_as_the_command", "a/",
	 {"--version", "||", "probe", "pwd"}, {}, "{WALK}", 0, "", "", nullptr},
	{"runs_a_help_request_with_anything_after_it_as_the_command", "a/",
	 {"--help", "||", "probe", "pwd"}, {"/?", "||", "probe", "pwd"},
	 "{WALK}", 0, "", "", nullptr},
};

class walk_table : public ::testing::TestWithParam<walk_case> {};

static std::vector<std::string> words(const char *list)
{
	std::vector<std::string> out;
	std::string w;

	for (const char *p = list; *p != '\0'; p++) {
		if (*p != ' ') {
			w += *p;
		} else if (!w.empty()) {
			out.push_back(w);
			w.clear();
		}
	}
	if (!w.empty())
		out.push_back(w);
	return out;
}

TEST_P(walk_table, behaves)
{
	const walk_case &c = GetParam();
	fixture fx(c.tree);
	std::string program = kovrin_program();
	const args_t &args = target_is_windows() && !c.windows_args.empty()
				     ? c.windows_args
				     : c.args;

	if (c.run_as != nullptr) {
		fs::create_directories(fx.base / "bin");
		fs::path copy = fx.base / "bin" /
				(std::string(c.run_as) +
				 (target_is_windows() ? ".exe" : ""));
		fs::copy_file(program, copy);
		program = copy.string();
	}
	std::string expected = expected_text(c.expected, fx);

	run_result r = run_program(program, args, fx.root.string());

	EXPECT_EQ(r.out, expected);
	EXPECT_EQ(r.signal, 0);
	EXPECT_EQ(r.status, reported_status(c.status));
	for (const std::string &p : words(c.present))
		EXPECT_TRUE(fs::exists(fx.root / p)) << p << " was not made";
	for (const std::string &p : words(c.absent))
		EXPECT_FALSE(fs::exists(fx.root / p)) << p << " is still there";
}

INSTANTIATE_TEST_SUITE_P(kovrin, walk_table, ::testing::ValuesIn(CASES),
			 [](const ::testing::TestParamInfo<walk_case> &p) {
				 return std::string(p.param.name);
			 });

// The POSIX build writes UTF-8 where the locale the environment names, in
// POSIX's order, has that codeset, and Shift_JIS otherwise; the Windows
// build, into a pipe, by its code page whatever the environment says.
TEST(kovrin, writes_its_texts_in_the_encoding_the_locale_names)
{
	static const struct {
		args_t env;
		text_encoding encoding;
	} locales[] = {
		{{}, RAW},
		{{"LANG=C"}, RAW},
		{{"LANG=POSIX"}, RAW},
		{{"LANG=ja_JP.SJIS"}, SJ},
		{{"LANG=C.UTF-8"}, U8},
		{{"LANG=ja_JP.UTF-8"}, U8},
		{{"LC_CTYPE=en_US.utf8"}, U8},
		{{"LC_ALL=de_DE.UTF-8@euro"}, U8},
		{{"LC_ALL=C", "LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, RAW},
		{{"LC_ALL=", "LC_CTYPE=ja_JP.UTF-8", "LANG=C"}, U8},
		{{"LC_CTYPE=ja_JP.eucJP", "LANG=ja_JP.UTF-8"}, RAW},
		{{"LANG=ja_JP.UTF-16"}, RAW},
		// A codeset alone, as macOS sets LC_CTYPE, however it is spelt.
		{{"LC_CTYPE=UTF-8"}, U8},
		{{"LC_CTYPE=utf8"}, U8},
		{{"LC_ALL=UTF8"}, U8},
		{{"LANG=utf-8"}, U8},
		{{"LC_CTYPE=UTF-8", "LANG=C"}, U8},
		{{"LC_CTYPE=UTF-16"}, RAW},
		{{"LC_CTYPE=UTF-88"}, RAW},
		{{"LC_ALL=C.UTF"}, RAW},
		{{"LC_CTYPE=xUTF-8"}, RAW},
		{{"LC_ALL=C", "LC_CTYPE=UTF-8"}, RAW},
		// A codeset longer than any compared names none, however
		// it ends: one as long as the buffer it is folded into, and
		// one that ends as UTF-8 does.
		{{"LC_ALL=C.abcdefghijklmnop"}, RAW},
		{{"LC_ALL=C.abcdefghijklmnopqrstuvwxyz-UTF-8"}, RAW},
	};
	for (const auto &l : locales) {
		std::string shown;
		for (const std::string &e : l.env)
			shown += e + " ";
		SCOPED_TRACE("environment: " + shown);
		fixture fx;
		run_options opt;
		opt.env = l.env;
		text_encoding encoding = target_is_windows() ? plain_encoding() : l.encoding;

		run_result r = run_program(kovrin_program(), {}, fx.root_text(), opt);

		EXPECT_EQ(r.out, with_line_ends(BANNER) + usage_line(encoding));
		EXPECT_EQ(r.status, 0);
	}
}

// Every line kovrin makes, in each encoding, is the line the tests expect
// of it, and its UTF-8 form is its Shift_JIS bytes as the system's own
// converter reads them: a character wrong in one column of the table, or
// a line made with another line's text, shows here, even for a line no
// run brings about on this system (the UNC line off Windows).  Every line
// the program has is asked for, so that a new one without a row fails.
TEST(kovrin, makes_every_line_with_its_own_text_alike_in_both_encodings)
{
	static const struct {
		line_id line;
		const char *name;
		std::string (*expected)(text_encoding encoding);
	} lines[] = {
		{LINE_BANNER, nullptr,
		 [](text_encoding) { return with_line_ends(BANNER); }},
		{LINE_USAGE, nullptr, usage_line},
		{LINE_TOO_LONG, nullptr, too_long_error},
		{LINE_BAD_CHAR, nullptr, bad_character_error},
		{LINE_UNC, nullptr, unc_error},
		{LINE_GETCWD, nullptr, getcwd_error},
		{LINE_CHDIR, "sub",
		 [](text_encoding e) { return chdir_error("sub", e); }},
		{LINE_NO_SHELL, nullptr, no_shell_error},
		{LINE_LIST_BROKEN, nullptr, broken_listing_error},
	};
	for (int id = 0; id < LINE_COUNT; id++) {
		const char *name = line_name((line_id)id);
		SCOPED_TRACE(name != nullptr ? name : "line " + std::to_string(id));
		const auto *row = std::find_if(std::begin(lines), std::end(lines),
					       [id](const auto &l) { return l.line == id; });
		if (row == std::end(lines)) {
			ADD_FAILURE() << "no row for " << (name != nullptr ? name : "a line");
			continue;
		}
		const auto &l = *row;
		char made[ENCODING_COUNT][LINE_BUFFER];

		for (int e = 0; e < ENCODING_COUNT; e++) {
			SCOPED_TRACE("encoding " + std::to_string(e));
			make_line(made[e], sizeof made[e], l.line, l.name,
				  (text_encoding)e);
			EXPECT_EQ(with_line_ends(made[e]), l.expected((text_encoding)e));
		}
		EXPECT_EQ(utf8_from_shift_jis(made[ENCODING_SHIFT_JIS]),
			  std::string(made[ENCODING_UTF8]));
	}
}

// cmd.exe cannot stand in a UNC folder and would run the command in the
// Windows folder instead, so the Windows build refuses to start on one.
// On POSIX "//" is just a path.
TEST(kovrin, runs_commands_only_where_the_interpreter_can_stand)
{
	static const struct {
		const char *path;
		bool windows, posix;
	} paths[] = {
		{"\\\\server\\share\\proj", false, true},
		{"\\\\server\\share", false, true},
		{"\\\\?\\UNC\\server\\share\\proj", false, true},
		{"\\\\.\\C:\\proj", false, true},
		{"//server/share", false, true},
		{"C:\\", true, true},
		{"Z:\\tmp\\a", true, true},
		{"N:\\proj", true, true}, // a share mapped by pushd
		{"C:\\\x95\x5c\x8e\xa6", true, true}, // 表示, 0x5C trailing
		{"/home/user/proj", true, true},
	};
	for (const auto &p : paths)
		EXPECT_EQ(path_runs_commands(p.path),
			  target_is_windows() ? p.windows : p.posix)
			<< p.path;
}

// The listing order shows only if the platform's listing is not sorted;
// where it is, the case above cannot tell sorting from listing.
TEST(kovrin, visiting_order_case_would_catch_sorting)
{
	if (target_is_windows())
		GTEST_SKIP() << "Wine's listing of a Unix folder comes sorted";
	fixture fx("b/ a/ c.d/ .hidden/ m/ z/ q/ k/ e/ t/");
	std::vector<fs::path> order = walk_order(fx.root);
	std::vector<fs::path> sorted = order;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_NE(order, sorted);

	run_result r = run_program(kovrin_program(), {"probe", "pwd"},
				   fx.root.string());
	EXPECT_EQ(r.out, cwd_lines(order));
	EXPECT_EQ(r.status, 0);
}

// A Japanese name is bytes of the ANSI code page on Windows; under a code
// page without Japanese such a name cannot be made by those bytes.
static bool japanese_names_work()
{
	return code_page_holds("日本語");
}

// The Windows suite runs again on a Japanese and on a UTF-8 system; it
// must not pass there by running on some other code page.
TEST(kovrin, runs_under_the_code_page_the_suite_was_started_for)
{
	const char *want = getenv("KOVRIN_EXPECT_ACP");
	if (want == nullptr)
		GTEST_SKIP() << "no code page asked for";
	EXPECT_EQ(ansi_code_page(), (unsigned)atoi(want));
}

// Every folder whose name the platform's bytes hold is walked by that name
// (a short name would show in the paths): names whose Shift_JIS form holds
// 0x5C ("\\") as a trail byte, full-width letters, Hangul, an emoji and
// accents, in a start folder whose own path is one of them.
TEST(kovrin, walks_non_ascii_folders_by_their_own_names_in_order)
{
	static const char *const starts[] = {"日本語", "한국어", "café"};
	static const char *const names[] = {"表示", "ソフト", "能力", "予定表",
					    "ＡＢＣ", "한국어", "😀", "café",
					    "Ελλάδα"};
	const char *start_name = nullptr;
	for (const char *n : starts)
		if (start_name == nullptr && code_page_holds(n))
			start_name = n;
	if (start_name == nullptr)
		GTEST_SKIP() << "code page " << ansi_code_page() << " holds none";
	fixture fx;
	std::string start = fx.root_text() + path_separator() + native_name(start_name);
	ASSERT_TRUE(make_folder(fx.root_text(), start_name));
	std::string last;
	size_t made = 1;
	for (const char *name : names) {
		if (!code_page_holds(name))
			continue;
		ASSERT_TRUE(make_folder(start, name)) << name;
		last = start + path_separator() + native_name(name);
		made++;
	}
	ASSERT_TRUE(make_folder(last, start_name));
	std::vector<std::string> order = native_walk(start);
	// The listing must show every folder made, or the case proves nothing.
	ASSERT_EQ(order.size(), made + 1);

	run_result r = run_program(kovrin_program(), {"probe", "pwd"}, start);

	EXPECT_EQ(r.out, native_lines(order));
	EXPECT_EQ(r.status, 0);
}

// A folder that the listing gave but that cannot be entered: here one
// that its user may not enter, or, on Windows, one that a program holds
// in use, which is still there and no folder that is gone.  Siblings are
// listed before it and after it.  The error line names it as
// the listing gave it, format directives and Japanese bytes as they stand,
// but as "?" each character a terminal would act on or show as nothing,
// so that the line stays one line, reads in its own order and names no
// other folder: C0 and DEL in every line; in a UTF-8 line the C1 controls
// (here CSI, NEL and the last, APC), the line and paragraph separators,
// the bidirectional controls, each range's ends and one inside, and the
// format characters that hide between letters, the zero-width joiner of
// an emoji sequence too, and the characters Unicode calls default
// ignorable, which show as nothing (fillers, variation selectors, code
// points kept for more), alone in a name too; and there each byte that is
// no part of a well-formed UTF-8 sequence.  Their neighbours stay.  The
// POSIX build's line where the locale names neither UTF-8 nor Shift_JIS,
// for the UTF-8 terminal it most often reaches, shows the UTF-8 forms of
// those characters as "?" too, and every other byte as it is: a name in
// Shift_JIS, bytes that are no UTF-8.  Where the locale's codeset is
// Shift_JIS, however it is spelt, the name is read as Shift_JIS: each
// character whole, its half-width katakana and trail bytes that would be
// UTF-8 among them, and C0, DEL and each byte that begins no character as
// "?".
TEST(kovrin, stops_at_a_folder_it_cannot_enter_and_names_it_once)
{
	static const char C1[] = "x\u009b2J\u0085y\u2028z";
	static const char C1_ENDS[] = "x\u009fy\u2029z";
	static const char BIDI[] = "\u061ca\u200eb\u200fc\u202ad\u202ce"
				   "\u202ef\u2066g\u2067h\u2069i";
	static const char HIDDEN[] = "a\u200bb\u200dc\ufeffd\u2060e\u180ef"
				     "\u00adg\U000e0001h\u0600i\U0001f468"
				     "\u200d\U0001f469";
	static const char HIDDEN_SHOWN[] = "a?b?c?d?e?f?g?h?i\U0001f468?\U0001f469";
	static const char NEIGHBOURS[] = "\u061ba\u202fb\u034ec\u00acd\u00aee"
					 "\ufffcf\u0350g\u1161h\u3165i\ufe10j"
					 "\uffa1k\U000e1000l";
	// Default ignorables outside Cc, Cf, Zl and Zp: Hangul fillers, the
	// combining grapheme joiner, a Mongolian and a plain variation
	// selector, one of the supplement, and a code point kept for more
	// invisible operators.
	static const char IGNORABLE[] = "a\u115fb\uffa0c\u034fd\u180be\ufe0ff"
					"\U000e0100g\u2065h";
	static const char HANGUL_FILLER[] = "\u3164";
	// ｺﾝﾃﾝﾂ一覧, ﾘー and ﾂあ: half-width katakana before a two-byte
	// character, and trail bytes that UTF-8 would read as a C1 control's.
	static const char CONTENTS[] = "\xba\xdd\xc3\xdd\xc2\x88\xea\x97\x97";
	static const char RI[] = "\xd8\x81\x5b";
	static const char TSU_A[] = "\xc2\x82\xa0";
	// Bytes that begin no Shift_JIS character (0x80, 0xa0, 0xfd to
	// 0xff), lead bytes before a blank, DEL or the end, and controls.
	static const char SHIFT_JIS_ILL_FORMED[] = "a\x80" "b\xa0" "c\xfd\xfe\xff"
						   "d\x81 e\x7f" "f\x9f\x7f" "g\x1b" "h\xe0";
	// A stray trail byte, a lead byte without its trail, an overlong
	// "/", an encoded surrogate, a value over U+10FFFF, and a lead byte
	// cut short before a letter.
	static const char ILL_FORMED[] = "a\x9b" "b\xc2" "c\xc0\xaf" "d\xe0\x80\xaf"
					 "e\xed\xa0\x80" "f\xf4\x90\x80\x80" "g\xe2\x80" "h";
	static const char SHIFT_JIS[] = "\x95\x5c\x8e\xa6"; // 表示
	static const struct {
		const char *name;      // UTF-8, where not posix_only
		const char *locale;    // the locale for the run, or null
		text_encoding line;    // the POSIX build's line
		const char *shown;     // in the line, where not the name
		const char *western;   // there on code page 1252, in Shift_JIS
		bool posix_only;       // no Windows call makes it, or no
				       // Windows line shows it so
	} victims[] = {
		{"v%s%n%x", nullptr, RAW, nullptr, nullptr, false},
		{"表示", nullptr, RAW, nullptr, nullptr, false},
		{"表示", "LANG=ja_JP.UTF-8", U8, nullptr, nullptr, false},
		{"mé", nullptr, RAW, nullptr, "m?", false},
		{"n\nl", nullptr, RAW, "n?l", nullptr, true},
		{"e\x1b]0;pwned\x07\x7f", nullptr, RAW, "e?]0;pwned??", nullptr, true},
		{C1, "LANG=C.UTF-8", U8, "x?2J?y?z", nullptr, false},
		{C1, nullptr, RAW, "x?2J?y?z", nullptr, true},
		{"u\x1fv", nullptr, RAW, "u?v", nullptr, true},
		{C1_ENDS, "LANG=C.UTF-8", U8, "x?y?z", nullptr, false},
		{BIDI, "LANG=C.UTF-8", U8, "?a?b?c?d?e?f?g?h?i", nullptr, false},
		{BIDI, nullptr, RAW, "?a?b?c?d?e?f?g?h?i", nullptr, true},
		{"x\u202ey", "LC_ALL=C", RAW, "x?y", nullptr, true},
		{HIDDEN, "LANG=C.UTF-8", U8, HIDDEN_SHOWN, nullptr, false},
		{HIDDEN, nullptr, RAW, HIDDEN_SHOWN, nullptr, true},
		// Code page 1252 holds the soft hyphen; Shift_JIS does not.
		{"s\u00adh", nullptr, RAW, "s?h", "s?h", false},
		{NEIGHBOURS, "LANG=C.UTF-8", U8, nullptr, nullptr, false},
		{NEIGHBOURS, nullptr, RAW, nullptr, nullptr, true},
		{ILL_FORMED, "LANG=C.UTF-8", U8, "a?b?c??d???e???f????g??h", nullptr, true},
		{ILL_FORMED, nullptr, RAW, nullptr, nullptr, true},
		{SHIFT_JIS, "LANG=C.UTF-8", U8, "?\\??", nullptr, true},
		{SHIFT_JIS, nullptr, RAW, nullptr, nullptr, true},
		{IGNORABLE, "LANG=C.UTF-8", U8, "a?b?c?d?e?f?g?h", nullptr, false},
		{IGNORABLE, nullptr, RAW, "a?b?c?d?e?f?g?h", nullptr, true},
		{HANGUL_FILLER, "LANG=C.UTF-8", U8, "?", nullptr, false},
		{HANGUL_FILLER, nullptr, RAW, "?", nullptr, true},
		{CONTENTS, "LC_ALL=ja_JP.SJIS", SJ, nullptr, nullptr, true},
		{RI, "LC_ALL=ja_JP.SJIS", SJ, nullptr, nullptr, true},
		{TSU_A, "LC_ALL=ja_JP.SJIS", SJ, nullptr, nullptr, true},
		{SHIFT_JIS_ILL_FORMED, "LC_ALL=ja_JP.SJIS", SJ, "a?b?c???d? e?f??g?h?", nullptr,
		 true},
		// Shift_JIS however it is spelt: as locale names write it, as
		// the C library reports it, a codeset alone.  Not so
		// Shift_JISX0213 or EUC-JP.
		{TSU_A, "LANG=ja_JP.sjis", SJ, nullptr, nullptr, true},
		{TSU_A, "LANG=ja_JP.Shift_JIS", SJ, nullptr, nullptr, true},
		{TSU_A, "LC_CTYPE=ja_JP.SHIFT_JIS", SJ, nullptr, nullptr, true},
		{TSU_A, "LANG=ja_JP.CP932", SJ, nullptr, nullptr, true},
		{TSU_A, "LANG=ja_JP.WINDOWS-31J", SJ, nullptr, nullptr, true},
		{TSU_A, "LC_ALL=ja_JP.PCK", SJ, nullptr, nullptr, true},
		{TSU_A, "LC_CTYPE=shift-jis", SJ, nullptr, nullptr, true},
		{TSU_A, "LANG=ja_JP.SHIFT_JISX0213", RAW, "?\xa0", nullptr, true},
		{TSU_A, "LANG=ja_JP.eucJP", RAW, "?\xa0", nullptr, true},
	};
	for (const auto &v : victims) {
		SCOPED_TRACE(std::string(v.name) + " " + (v.locale ? v.locale : ""));
		if (!code_page_holds(v.name) || (v.posix_only && target_is_windows()))
			continue;
		fixture fx;
		std::string root = fx.root_text();
		std::string victim = native_name(v.name);
		ASSERT_TRUE(make_folder(root, v.name));

		// Add siblings until one is listed before the victim and one
		// after it (it must not be visited).  A listing that comes
		// sorted puts a Japanese name after "~".
		const char *const firsts[] = {"a", "~",
					      japanese_names_work() ? "～" : "z"};
		std::vector<std::string> listed;
		size_t at = 0;
		for (int i = 0; i < 40; i++) {
			make_folder(root, firsts[i % 3] + std::to_string(i));
			listed = listed_folders(root);
			at = (size_t)(std::find(listed.begin(), listed.end(), victim) -
				      listed.begin());
			if (at > 0 && at + 1 < listed.size())
				break;
		}
		ASSERT_TRUE(at > 0 && at + 1 < listed.size());
		programs bin = programs_for_anyone(fx);
		kept_out lock(root + path_separator() + victim);
		std::vector<std::string> before = {root};
		for (size_t i = 0; i < at; i++)
			before.push_back(root + path_separator() + listed[i]);
		run_options opt;
		opt.unprivileged = true;
		if (v.locale != nullptr)
			opt.env.push_back(v.locale);
		text_encoding line = target_is_windows() ? plain_encoding() : v.line;
		std::string shown = v.shown != nullptr ? v.shown : victim;
		if (v.western != nullptr && ansi_code_page() == 1252)
			shown = v.western;

		run_result r = run_program(bin.kovrin, {bin.probe, "pwd"}, root, opt);

		EXPECT_EQ(r.out, native_lines(before) + chdir_error(shown, line));
		EXPECT_EQ(r.status, reported_status(-1));
	}
}

// The command in the first folder listed removes a later one, tree and
// all, or puts a file in its place, or a FIFO or a link to a device, which
// Wine would enter as a folder and start the interpreter from in the
// Windows folder instead: what is left of the tree is walked, and the
// folder that is gone is no failure.  "{N}" stands for its name.  Under
// Wine the host's own calls make what Windows cannot, by a script in the
// file "victim" that the probe hands to the host.
TEST(kovrin, passes_over_a_later_folder_that_a_command_removed_or_replaced_by_a_file)
{
	static const struct {
		const char *what;
		const char *posix;
		const char *windows; // null: "probe pwd & probe host victim"
		const char *host;    // what "victim" holds then, else "x"
		bool file_left;
	} commands[] = {
		{"removed", "probe pwd; if test -f victim; then rm -rf ../{N}; fi",
		 "probe pwd & if exist victim rd /s /q ..\\{N}", nullptr, false},
		{"replaced by a file",
		 "probe pwd; if test -f victim; then rm -rf ../{N} && touch ../{N}; fi",
		 "probe pwd & if exist victim (rd /s /q ..\\{N} & echo x>..\\{N})",
		 nullptr, true},
		{"replaced by a FIFO",
		 "probe pwd; if test -f victim; then rm -rf ../{N} && mkfifo ../{N}; fi",
		 nullptr, "rm -rf ../{N} && mkfifo ../{N}", true},
		{"replaced by a link to a device",
		 "probe pwd; if test -f victim; then rm -rf ../{N} && ln -s /dev/null ../{N}; fi",
		 nullptr, "rm -rf ../{N} && ln -s /dev/null ../{N}", true},
	};
	for (const auto &c : commands) {
		SCOPED_TRACE(c.what);
		fixture fx("a/x/ b/x/ c/x/ d/x/");
		std::vector<std::string> listed = listed_folders(fx.root_text());
		ASSERT_EQ(listed.size(), 4u);
		std::string victim_text = c.host != nullptr ? c.host : "x";
		std::string line = target_is_windows()
					   ? (c.windows != nullptr ? c.windows
								   : "probe pwd & probe host victim")
					   : c.posix;
		for (std::string *t : {&line, &victim_text})
			for (size_t at; (at = t->find("{N}")) != std::string::npos;)
				t->replace(at, 3, listed[2]);
		// Binary: the host's shell reads no carriage return.
		std::ofstream(fx.root / listed[0] / "victim", std::ios::binary)
			<< victim_text << "\n";
		fs::path victim = fx.root / listed[2];
		std::vector<fs::path> expected;
		for (const fs::path &p : walk_order(fx.root))
			if (p != victim && p.parent_path() != victim)
				expected.push_back(p);

		run_result r = run_program(kovrin_program(), {line}, fx.root_text());

		EXPECT_EQ(r.out, cwd_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_FALSE(fs::is_directory(victim)) << "the folder is still there";
		if (c.host == nullptr || !target_is_windows()) {
			EXPECT_EQ(fs::exists(fs::symlink_status(victim)), c.file_left);
			continue;
		}
		// Wine's calls see no FIFO or device link, and its removal of
		// the tree would never end there: the host removes it.
		std::ofstream(fx.root / "cleanup", std::ios::binary)
			<< "rm ./" << listed[2] << "\n";
		run_result gone = run_program(probe_program(), {"host", "cleanup"},
					      fx.root_text());
		EXPECT_EQ(gone.status, 0) << "the host found nothing in its place";
	}
}

// Makes a chain of folders below from whose last full path is exactly
// length bytes long, as the platform spells it; returns the chain.
static std::vector<fs::path> chain_of_length(const fs::path &from,
					     size_t length)
{
	std::vector<fs::path> chain;
	fs::path p = from;
	size_t have = from.string().size();

	while (have < length) {
		// Names of at most 100 bytes, and never a last one of less
		// than two (a separator and one byte).
		size_t left = length - have - 1;
		size_t n = left > 100 ? (left - 100 < 2 ? 90 : 100) : left;
		p /= std::string(n, 'd');
		have += n + 1;
		chain.push_back(p);
	}
	fs::create_directories(p);
	return chain;
}

// Where the walk must stop below a deepest full path of some length.
enum path_end { RUNS, GETCWD_FAILS, CHDIR_FAILS };

// Windows keeps a current directory of at most 258 characters (259 with
// its trailing backslash) and refuses to enter a longer one; Wine enters
// a 259-character one, from which it cannot start the interpreter, so
// kovrin refuses as Windows does.  Elsewhere the limit is 259 bytes.
static path_end end_of_path(size_t length)
{
	if (target_is_windows() && length > 258)
		return CHDIR_FAILS;
	return length < 260 ? RUNS : GETCWD_FAILS;
}

TEST(kovrin, runs_up_to_the_path_limit_and_stops_where_a_path_is_too_long)
{
	for (size_t length : {(size_t)258, (size_t)259, (size_t)260}) {
		SCOPED_TRACE("deepest full path of " + std::to_string(length));
		fixture fx;
		std::vector<fs::path> chain = chain_of_length(fx.root, length);
		ASSERT_EQ(chain.back().string().size(), length);
		std::vector<fs::path> visited = {fx.root};
		visited.insert(visited.end(), chain.begin(), chain.end() - 1);
		std::string expected = cwd_lines(visited);
		path_end end = end_of_path(length);
		if (end == RUNS)
			expected += cwd_lines({chain.back()});
		else if (end == GETCWD_FAILS)
			expected += getcwd_error();
		else
			expected += chdir_error(chain.back().filename().string());

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   fx.root.string());

		EXPECT_EQ(r.out, expected);
		EXPECT_EQ(r.status, reported_status(end == RUNS ? 0 : -1));
	}
}

// A path short enough in characters may still be too long in the bytes
// of a code page with characters of two or three bytes: Windows enters
// it, and only reading it fails.
TEST(kovrin, stops_where_a_path_fits_in_characters_but_not_in_bytes)
{
	// A path of ABOVE bytes, all ASCII, then a separator and WIDE
	// characters of two bytes each in Shift_JIS, three in UTF-8.
	enum { ABOVE = 200, WIDE = 49 };
	static_assert(ABOVE + 1 + WIDE <= 258, "the path must fit in characters");
	std::string wide_name;
	for (int i = 0; i < WIDE; i++)
		wide_name += "\xe8\xa1\xa8"; // U+8868
	if (!code_page_holds(wide_name) || native_name(wide_name).size() == WIDE)
		GTEST_SKIP() << "the code page has no such characters";
	fixture fx;
	std::vector<fs::path> chain = chain_of_length(fx.root, ABOVE);
	ASSERT_TRUE(make_folder(chain.back().string(), wide_name));
	std::vector<fs::path> visited = {fx.root};
	visited.insert(visited.end(), chain.begin(), chain.end());
	ASSERT_GT(ABOVE + 1 + native_name(wide_name).size(), (size_t)259);

	run_result r = run_program(kovrin_program(), {"probe", "pwd"},
				   fx.root.string());

	EXPECT_EQ(r.out, cwd_lines(visited) + getcwd_error());
	EXPECT_EQ(r.status, reported_status(-1));
}

TEST(kovrin, runs_nothing_when_the_start_folder_path_is_over_259_bytes)
{
	if (target_is_windows())
		GTEST_SKIP() << "no Windows program starts in such a folder: Windows "
				"refuses it, and Wine starts the program in its "
				"Windows folder instead";
	fixture fx("a/");
	std::vector<fs::path> chain = chain_of_length(fx.root, 300);
	fs::create_directory(chain.back() / "below");

	for (text_encoding line : {RAW, U8}) {
		SCOPED_TRACE(line == U8 ? "in UTF-8" : "in Shift_JIS");
		run_options opt;
		if (line == U8)
			opt.env = {"LC_ALL=C.UTF-8"};

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   chain.back().string(), opt);

		EXPECT_EQ(r.out, getcwd_error(line));
		EXPECT_EQ(r.status, reported_status(-1));
	}
}

// A single empty argument is a command line of one blank, which runs and
// prints nothing; only the walk going all the way down, to a path that no
// longer fits, shows that it was not taken for no command at all.
TEST(kovrin, walks_everywhere_with_a_single_empty_argument)
{
	fixture fx("a/");
	std::vector<fs::path> chain = chain_of_length(fx.root / "a", 300);
	auto over = std::find_if(chain.begin(), chain.end(), [](const fs::path &p) {
		return end_of_path(p.string().size()) != RUNS;
	});
	ASSERT_NE(over, chain.end());
	std::string stop = end_of_path(over->string().size()) == CHDIR_FAILS
				   ? chdir_error(over->filename().string())
				   : getcwd_error();

	run_result r = run_program(kovrin_program(), {""}, fx.root.string());

	EXPECT_EQ(r.out, stop);
	EXPECT_EQ(r.status, reported_status(-1));
}

// A command that makes a subfolder wherever it runs leads the walk down
// until the full path no longer fits: on Windows, entering it fails; on
// POSIX, reading it.  Started at either parity, the chain of paths meets
// 258 or 259 exactly; on Windows a 259-character one is entered by none.
TEST(kovrin, follows_a_command_that_makes_a_subfolder_everywhere_to_the_limit)
{
	for (size_t parity : {(size_t)0, (size_t)1}) {
		SCOPED_TRACE(parity == 0 ? "paths of even length"
					 : "paths of odd length");
		fixture fx;
		fs::path start = fx.root / "s";
		if ((start.string().size() & 1) != parity)
			start += "s";
		fs::create_directory(start);
		std::vector<fs::path> visited;
		fs::path p = start;
		for (; end_of_path(p.string().size()) == RUNS; p /= "d")
			visited.push_back(p);
		std::string stop = end_of_path(p.string().size()) == CHDIR_FAILS
					   ? chdir_error("d")
					   : getcwd_error();

		run_result r = run_program(kovrin_program(),
					   {"probe pwd && mkdir d"},
					   start.string());

		EXPECT_EQ(r.out, cwd_lines(visited) + stop);
		EXPECT_EQ(r.status, reported_status(-1));
		EXPECT_TRUE(fs::is_directory(visited.back() / "d"));
	}
}

// "probe args X" with its blanks takes 12 bytes besides X.
TEST(kovrin, takes_a_command_line_of_259_bytes_and_refuses_260_or_more)
{
	struct {
		size_t pad;
		bool runs;
	} const limits[] = {
		{247, true},
		{248, false},
		{target_is_windows() ? 30000u : 100000u, false},
	};
	for (const auto &l : limits) {
		SCOPED_TRACE("command line of " + std::to_string(l.pad + 12) +
			     " bytes");
		fixture fx("a/");
		std::string pad(l.pad, 'x');

		run_result r = run_program(kovrin_program(),
					   {"probe", "args", pad},
					   fx.root.string());

		if (l.runs) {
			EXPECT_EQ(r.out, with_line_ends("[" + pad + "]\n[" +
							 pad + "]\n"));
			EXPECT_EQ(r.status, 0);
		} else {
			EXPECT_EQ(r.out, too_long_error());
			EXPECT_EQ(r.status, reported_status(-1));
		}
	}
}

// The limit counts the blank after every argument, not only their bytes.
TEST(kovrin, counts_one_blank_per_argument_against_the_limit)
{
	fixture fx;
	// "probe args " is 11 bytes; 124 arguments of one byte take 248.
	args_t args = {"probe", "args"};
	for (int i = 0; i < 124; i++)
		args.push_back("y");
	run_result fits = run_program(kovrin_program(), args, fx.root.string());
	args.push_back("y");
	run_result over = run_program(kovrin_program(), args, fx.root.string());

	EXPECT_EQ(fits.status, 0);
	EXPECT_EQ(fits.out.size(), 124 * 3 + std::string(line_end()).size());
	EXPECT_EQ(over.out, too_long_error());
	EXPECT_EQ(over.status, reported_status(-1));
}

// A listing that fails part way, with a real error and not at its end,
// or cannot be opened for any reason but a lack of rights, would pass
// what lies below over unseen: the walk stops there with one line.  A
// folder the user may not read is run in and not descended into.  Here a
// build of kovrin whose listings fail in folders named for how they fail.
TEST(kovrin, stops_where_a_listing_fails_unless_the_folder_may_not_be_read)
{
	struct {
		const char *tree;
		const char *failing; // the folder whose listing fails
		bool stops;
	} cases[] = {
		{"a/ broken/ broken/f broken/g z/", "broken", true},
		{"a/ unopened/ unopened/below/ z/", "unopened", true},
		{"a/ denied/ denied/below/ z/", "denied", false},
	};
	std::string program = self_folder() + path_separator() +
			      (target_is_windows() ? "kovrin_broken_listing.exe"
						   : "kovrin_broken_listing");

	for (const auto &c : cases) {
		SCOPED_TRACE(c.tree);
		fixture fx(c.tree);
		std::vector<fs::path> order = walk_order(fx.root);
		fs::path failing = fx.root / c.failing;
		auto at = std::find(order.begin(), order.end(), failing);
		ASSERT_NE(at, order.end());
		std::vector<fs::path> visited;
		if (c.stops)
			visited.assign(order.begin(), at + 1);
		for (const fs::path &p : order)
			if (!c.stops && p.parent_path() != failing)
				visited.push_back(p);

		run_result r = run_program(program, {"probe", "pwd"},
					   fx.root.string());

		EXPECT_EQ(r.out, cwd_lines(visited) +
					 (c.stops ? broken_listing_error() : ""));
		EXPECT_EQ(r.status, reported_status(c.stops ? -1 : 0));
	}
}
