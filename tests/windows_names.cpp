// Names the ANSI code page and Windows' own rules would turn into other
// names: each folder is entered by its exact name, else by its short name
// where that is exact, proved the listed one even far into a long listing
// and where two names share one, else not at all.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"
#include "layer.h"

struct name_case {
	const char *name;              // what kovrin does, as a sentence
	unsigned code_page;            // where it shows, see row_applies
	char drive;                    // its sandbox
	std::vector<std::string> tree; // folders to make, UTF-8
	const char *start;             // where kovrin starts, "" the root
};

static void PrintTo(const name_case &c, std::ostream *os)
{
	*os << c.name;
}

// Names that the ANSI calls would turn into other names: best-fit
// look-alikes, and names whose trailing dot or blank Windows drops; and
// a walk from the root of a drive, whose path alone ends in a separator.
static const name_case NAME_CASES[] = {
	{"walks_a_yen_folder_by_its_short_name_and_never_the_drive_root", 932,
	 'K', {"t/¥/in"}, "t"},
	{"walks_an_accented_folder_and_its_plain_look_alike_once_each", 932,
	 'L', {"t/café/sub", "t/cafe/sub"}, "t"},
	{"started_in_a_yen_folder_never_goes_back_to_its_look_alike", 932, 'M',
	 {"t/¥x/a", "t/¥x/b", "t/x/b"}, "t/¥x"},
	{"walks_wide_and_set_minus_backslash_folders_by_their_short_names",
	 1252, 'N', {"t/＼/in", "t/∖/in"}, "t"},
	{"walks_a_folder_of_two_wide_dots_rather_than_passing_it_over", 1252,
	 'O', {"t/．．/in"}, "t"},
	{"walks_trailing_dot_and_blank_folders_and_their_look_alikes_once_each",
	 0, 'P', {"t/x./in", "t/x/in", "t/y /in", "t/y/in"}, "t"},
	{"walks_a_hangul_folder_by_its_short_name", 0, 'Q', {"t/한국어/in"}, "t"},
	{"walks_below_the_drive_root_it_starts_at", 0, 'R', {"a/b"}, ""},
};

class name_table : public ::testing::TestWithParam<name_case> {};

TEST_P(name_table, visits_each_folder_once_and_nothing_else)
{
	const name_case &c = GetParam();
	if (!row_applies(c.code_page))
		GTEST_SKIP() << "for code page " << c.code_page;
	sandbox box(c.drive);

	run_result r = mark_tree(box, c.tree, c.start, 60);

	std::vector<std::wstring> folders = box.folders();
	EXPECT_EQ(box.visits(folders), box.once_below(folders, c.start));
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(kovrin_windows, name_table,
			 ::testing::ValuesIn(NAME_CASES),
			 [](const ::testing::TestParamInfo<name_case> &p) {
				 return std::string(p.param.name);
			 });

// A folder entered by its short name is proved the listed one by its
// folder's listing, read on past the first LISTING_READ bytes where the
// name lies further on.  Each record takes 104 bytes and the name's, to
// a multiple of 8: 400 files of 205 characters take 400 * 520 = 208,000
// bytes, more than three reads, with "zzz." listed after them.
TEST(kovrin_windows, walks_a_folder_entered_by_its_short_name_beyond_the_first_read_of_a_listing)
{
	enum { FILES = 400, NAME_LENGTH = 205 };
	fixture fx;
	// Emptied by "\\?\" paths, before the fixture goes: no other path
	// reaches "zzz.".
	const struct emptied {
		std::wstring dir;
		~emptied() { empty_folder(dir); }
	} root_folder = {L"\\\\?\\" + fx.root.wstring() + L"\\"};
	const std::wstring &root = root_folder.dir;
	for (int i = 0; i < FILES; i++) {
		std::wstring name = std::to_wstring(1000 + i);
		name.resize(NAME_LENGTH, L'f');
		HANDLE h = CreateFileW((root + name).c_str(), GENERIC_WRITE, 0,
				       nullptr, CREATE_NEW, 0, nullptr);
		ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot make file " << i;
		CloseHandle(h);
	}
	ASSERT_TRUE(CreateDirectoryW((root + L"zzz.").c_str(), nullptr));
	ASSERT_TRUE(CreateDirectoryW((root + L"zzz.\\in").c_str(), nullptr));
	ASSERT_GT(reads_to_reach(root, L"zzz."), 1)
		<< "zzz. lies in the first " << LISTING_READ << " bytes";
	run_options opt;
	opt.time_limit = 60;

	run_result r = run_program(kovrin_program(), {"probe", "mark"},
				   fx.root.string(), opt);

	EXPECT_FALSE(r.timed_out) << "no end in " << opt.time_limit << " s";
	std::string visits;
	for (const wchar_t *f : {L"", L"zzz.\\", L"zzz.\\in\\"})
		visits += to_utf8(f) + ": " + std::to_string(visits_in(root + f)) + "\n";
	EXPECT_EQ(visits, ": 1\nzzz.\\: 1\nzzz.\\in\\: 1\n");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0);
}

// Wine makes short names from a hash: two names may share one, and it
// then leads to whichever folder Wine finds first.
struct clash_case {
	const char *name;              // what kovrin does, as a sentence
	char drive;                    // its sandbox
	std::vector<std::string> tree; // folders to make, UTF-8
	const char *start;             // where kovrin starts
};

static void PrintTo(const clash_case &c, std::ostream *os)
{
	*os << c.name;
}

// Three-syllable Hangul names, the same ones on every run.  Names that
// differ only in case, which Wine's calls cannot make side by side, are
// tried from the host (host_names.sh).
// A linear congruential generator picks the syllables: the multiplier and
// increment of the C standard's sample rand(), from a fixed start.
enum : unsigned { LCG_START = 1, LCG_MULTIPLIER = 1103515245u, LCG_INCREMENT = 12345u };

// The precomposed Hangul syllables, U+AC00 on.
enum { HANGUL_FIRST = 0xac00, HANGUL_SYLLABLES = 11172 };

static std::vector<std::string> hangul_names(int count)
{
	std::vector<std::string> out;
	unsigned state = LCG_START;
	while ((int)out.size() < count) {
		std::wstring name;
		for (int i = 0; i < 3; i++) {
			state = state * LCG_MULTIPLIER + LCG_INCREMENT;
			name += (wchar_t)(HANGUL_FIRST + (state >> 8) % HANGUL_SYLLABLES);
		}
		std::string path = "t/" + to_utf8(name);
		if (std::find(out.begin(), out.end(), path) == out.end())
			out.push_back(path);
	}
	return out;
}

static const clash_case CLASH_CASES[] = {
	{"never_walks_a_folder_twice_among_many_hangul_names", 'S',
	 hangul_names(400), "t"},
};

class clash_table : public ::testing::TestWithParam<clash_case> {};

// Either every folder at or below the start once and status 0, or one
// error line and -1; never a folder twice, never one above the start.
TEST_P(clash_table, walks_no_folder_twice_and_stops_rather_than_guess)
{
	const clash_case &c = GetParam();
	sandbox box(c.drive);

	run_result r = mark_tree(box, c.tree, c.start, 240);

	std::vector<std::wstring> folders = box.folders();
	std::string twice, missed, above;
	std::wstring below = from_utf8(std::string(c.start) + "\\");
	std::replace(below.begin(), below.end(), L'/', L'\\');
	for (const std::wstring &f : folders) {
		int n = box.marks(f);
		if (n > 1)
			twice += box.shown(f) + "\n";
		if (n == 0 && f.compare(0, below.size(), below) == 0)
			missed += box.shown(f) + "\n";
		if (n > 0 && f.compare(0, below.size(), below) != 0)
			above += box.shown(f) + "\n";
	}
	EXPECT_EQ(twice, "");
	EXPECT_EQ(above, "");
	if (r.status == 0) {
		EXPECT_EQ(missed, "");
		EXPECT_EQ(r.out, "");
		return;
	}
	EXPECT_EQ(r.status, -1);
	size_t end = r.out.find("\")");
	if (r.out.compare(0, 8, "_chdir(\"") == 0 && end != std::string::npos)
		EXPECT_EQ(r.out, chdir_error(r.out.substr(8, end - 8)));
	else
		EXPECT_EQ(r.out, getcwd_error());
}

INSTANTIATE_TEST_SUITE_P(kovrin_windows, clash_table,
			 ::testing::ValuesIn(CLASH_CASES),
			 [](const ::testing::TestParamInfo<clash_case> &p) {
				 return std::string(p.param.name);
			 });

// How a listing's name becomes the bytes kovrin enters it by, for names
// and volumes (without short names) that Wine cannot give.
TEST(kovrin_windows, enters_by_the_exact_name_else_the_short_name_else_stops)
{
	static const struct {
		unsigned code_page; // see row_applies
		const wchar_t *name, *short_name;
		const char *bytes;
		bool reachable;
	} names[] = {
		{0, L"abc", L"", "abc", true},
		{0, L".", L"", ".", true},
		{0, L"..", L"", "..", true},
		{0, L"Long Name", L"LONGNA~1", "Long Name", true},
		{0, L"x.", L"X_~~~YLR", "X_~~~YLR", true},
		{0, L"y ", L"Y_~~~EIH", "Y_~~~EIH", true},
		{0, L"x.", L"", "x.", false},
		{NOT_UTF8, L"\ud55c\uad6d\uc5b4", L"___~~KWB", "___~~KWB", true},
		{NOT_UTF8, L"\ud55c\uad6d\uc5b4", L"", "???", false},
		{NOT_UTF8, L"\ud55c", L"\ud55c~1", "?", false},
		{65001, L"\ud55c\uad6d\uc5b4", L"___~~KWB",
		 "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4", true},
		{65001, L"\U0001F600", L"", "\xf0\x9f\x98\x80", true},
		{65001, L"caf\u00e9", L"", "caf\xc3\xa9", true},
		{65001, L"\uff3c", L"", "\xef\xbc\xbc", true},
		{932, L"\u00a5", L"_~~~~2RK", "_~~~~2RK", true},
		{932, L"\u00a5", L"", "?", false},
		{932, L"\u8868\u793a", L"", "\x95\x5c\x8e\xa6", true},
		{932, L"caf\u00e9", L"", "caf?", false},
		{1252, L"\u00a5", L"", "\xa5", true},
		{1252, L"caf\u00e9", L"", "caf\xe9", true},
		{1252, L"\uff0e\uff0e", L"", "??", false},
		{1252, L"\uff3c", L"", "?", false},
		// Host names that Wine passes through, path syntax and all.
		{0, L"a\\b", L"AB~~~1X2", "AB~~~1X2", true},
		{0, L"a\\b", L"A\\B~~ARY", "a\\b", false},
		{0, L"a\\b", L"", "a\\b", false},
		{0, L"dq\"x", L"DQ_X~BZC", "DQ_X~BZC", true},
		{0, L"q?", L"Q_~~~0NA", "Q_~~~0NA", true},
		{0, L"q?", L"", "q?", false},
		{0, L"s:x", L"S:X~~TK2", "s:x", false},
		{0, L"a/b", L"A_B~~1Q2", "A_B~~1Q2", true},
		{0, L"w*", L"W*~~~1Q2", "w*", false},
		{0, L"<|>", L"____~1Q2", "____~1Q2", true},
		{0, L"p|q", L"P_Q~~1Q2", "P_Q~~1Q2", true},
		{0, L"p|q", L"", "p|q", false},
		{0, L"lf\n", L"LF_~~1Q2", "LF_~~1Q2", true},
		{0, L"tab\t", L"", "tab\t", false},
		// A device's name reaches the device, never the folder.
		{0, L"CON", L"", "CON", false},
		{0, L"nul.txt", L"", "nul.txt", false},
		{0, L"conin$", L"", "conin$", false},
		{0, L"Com1.longer", L"COM1~1.LON", "COM1~1.LON", true},
		{0, L"lpt9 .d", L"LPT9_~1.D", "LPT9_~1.D", true},
		{0, L"CONSOLE", L"", "CONSOLE", true},
		{0, L"com10", L"", "com10", true},
		// COM0 and LPT0 are no devices: Windows and Wine alike open a
		// file of that name, whatever some lists of reserved names say.
		{0, L"COM0", L"", "COM0", true},
		{0, L"lpt0.txt", L"", "lpt0.txt", true},
	};
	for (const auto &n : names) {
		if (!row_applies(n.code_page))
			continue;
		SCOPED_TRACE(to_utf8(n.name) + " / " +
			     to_utf8(n.short_name));
		list_entry entry;
		entry_name(n.name, n.short_name, &entry);
		EXPECT_EQ(std::string(entry.name), n.bytes);
		EXPECT_EQ(entry.reachable, n.reachable);
		// Only a short name in place of the name needs proof.
		EXPECT_EQ(entry.identity.aliased,
			  n.reachable && n.short_name[0] != L'\0' &&
				  n.bytes == to_utf8(n.short_name));
	}
}
