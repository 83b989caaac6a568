// The walk on Windows: the way back by the saved path, proved by the
// folder's identity; a start folder read by its short form; a folder
// entered by its short name that cannot be entered, which is no folder
// that is gone; one replaced by a name of another case, which is; folders
// gone since the listing, however the walk would have entered them; and
// walks that random commands change as they go.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"
#include "layer.h"

// The walk goes back by the path it saved: no command can move away a
// folder that holds the working directory, the move fails as for any
// folder in use, and the folder's identity proves the way back.
TEST(kovrin_windows, goes_back_by_the_saved_path_which_no_command_can_move_away)
{
	fixture fx("a/ a/c/ a/c/marker b/");

	run_result r = run_program(
		kovrin_program(),
		{"probe pwd & if exist marker move ..\\..\\a ..\\..\\z >nul 2>&1"},
		fx.root.string());

	EXPECT_EQ(r.out, cwd_lines(walk_order(fx.root)));
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(fs::is_directory(fx.root / "a/c")) << "a was moved away";
}

// The way back is proved by the folder's identity, its volume with its
// file index: the same index on another volume is another folder.  Wine
// takes the index from the host's inode and the volume from the drive
// that holds the folder, and no two drives here give two folders one
// index; so the start's own mark is given another volume, as the way
// back would find it where a link was pointed at such a folder.
TEST(kovrin_windows, goes_back_only_to_the_folder_of_the_marked_volume_and_index)
{
	static const struct {
		const char *what;
		unsigned long other_volume; // xor'ed into the mark's volume
		int status;
	} marks[] = {
		{"as marked", 0, 0},
		{"another volume, the same index", 1, -1},
	};
	fixture fx;
	wchar_t was[MAX_PATH];
	ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, was), 0u);
	for (const auto &m : marks) {
		SCOPED_TRACE(m.what);
		folder_mark mark;
		ASSERT_TRUE(SetCurrentDirectoryW(fx.root.wstring().c_str()));
		ASSERT_EQ(cwd_mark(&mark), 0);
		ASSERT_TRUE(SetCurrentDirectoryW(was));
		ASSERT_TRUE(mark.known) << "the file system gave no identity";
		mark.id.volume ^= m.other_volume;

		EXPECT_EQ(cwd_return(&mark, fx.root.string().c_str()), m.status);
	}
	SetCurrentDirectoryW(was);
}

// A start folder that the ANSI code page cannot hold is read as its short
// form, where its path fits in 259 bytes as the code page spells it (a
// Hangul syllable as one "?"): 199 characters taking 259 bytes are walked
// by the short form, one byte more is too long, as for any path, however
// short that form; and where the short form is too long too, nothing runs.
TEST(kovrin_windows, reads_a_start_the_code_page_cannot_hold_by_its_short_form_within_the_limit)
{
	// Characters of two bytes in the start's path, the rest of one.
	enum { WIDE = 60 };
	if (code_page_holds("한"))
		GTEST_SKIP() << "code page " << ansi_code_page() << " holds Hangul";
	static const struct {
		unsigned code_page; // see row_applies
		size_t bytes;       // of the path; 0 for forty Hangul folders
		bool runs;
	} starts[] = {
		{932, 259, true},
		{932, 260, false},
		{NOT_UTF8, 0, false},
	};
	for (const auto &s : starts) {
		if (!row_applies(s.code_page))
			continue;
		SCOPED_TRACE(s.bytes == 0 ? "forty Hangul folders"
					  : std::to_string(s.bytes) + " bytes");
		fixture fx;
		std::wstring start = fx.root.wstring();
		if (s.bytes == 0) {
			// Each one-character name has an eight-character short name.
			for (int i = 0; i < 40; i++)
				start += L"\\\ud55c";
			ASSERT_LT(start.size(), 200u);
		} else {
			start += L"\\" + std::wstring(WIDE, L'\u3042');
			// The padding's separator, then a separator and the Hangul.
			size_t made = narrow(start, CP_ACP).size() + 1 + 2;
			ASSERT_LT(made, s.bytes);
			start += L"\\" + std::wstring(s.bytes - made, L'd') + L"\\\ud55c";
			ASSERT_EQ(narrow(start, CP_ACP).size(), s.bytes);
		}
		ASSERT_TRUE(fs::create_directories(fs::path(start)));
		std::string expected = getcwd_error();
		if (s.runs) {
			wchar_t short_form[MAX_PATH];
			DWORD n = GetShortPathNameW(start.c_str(), short_form, MAX_PATH);
			ASSERT_TRUE(n > 0 && n < MAX_PATH);
			expected = native_lines({narrow(short_form, CP_ACP)});
		}
		run_options opt;
		opt.utf8 = true;
		opt.time_limit = 60;

		run_result r = run_program(utf8_program(), {"probe", "pwd"},
					   to_utf8(start), opt);

		EXPECT_EQ(r.out, expected);
		EXPECT_EQ(r.status, s.runs ? 0 : -1);
	}
}

// A folder entered by its short name, since Windows reads its own name as
// another ("x." as "x"), that a program holds in use: it is still there,
// by the short name the walk used, and no folder that is gone.  The walk
// stops there with the line that names it so, and -1.
TEST(kovrin_windows, stops_at_a_folder_entered_by_its_short_name_that_it_cannot_enter)
{
	for (const wchar_t *name : {L"x.", L"y "}) {
		SCOPED_TRACE(to_utf8(name));
		fixture fx;
		// Emptied by "\\?\" paths, before the fixture goes: no other
		// path reaches such a name.
		const struct emptied {
			std::wstring dir;
			~emptied() { empty_folder(dir); }
		} root = {L"\\\\?\\" + fx.root.wstring() + L"\\"};
		std::wstring folder = root.dir + name;
		ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
		wchar_t short_path[MAX_PATH];
		DWORD n = GetShortPathNameW(folder.c_str(), short_path, MAX_PATH);
		ASSERT_TRUE(n > 0 && n < MAX_PATH);
		std::wstring short_name = short_path;
		short_name.erase(0, short_name.rfind(L'\\') + 1);
		ASSERT_NE(short_name, name) << "no short name";
		kept_out lock(narrow(folder, CP_ACP));
		ASSERT_NE(lock.handle, nullptr) << "the folder cannot be held";

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   fx.root.string());

		EXPECT_EQ(r.out, cwd_lines({fx.root}) +
					 chdir_error(narrow(short_name, CP_ACP)));
		EXPECT_EQ(r.status, -1);
	}
}

// A folder replaced, since it was listed, by one whose name differs from
// it only in case is gone: the walk enters by the exact name, and the
// name Windows would match case-blind is another folder's.  Its path is
// over the limit, so that entering fails whether it is there or not, and
// only the look-up of the name tells gone from barred: P is 255
// characters, P\a fits, P\bbbb does not.
TEST(kovrin_windows, passes_over_a_folder_replaced_by_one_whose_name_differs_in_case)
{
	enum { P_LENGTH = 255 };
	fixture fx;
	std::wstring p = fx.root.wstring();
	ASSERT_LT(p.size() + 2, (size_t)P_LENGTH);
	p += L"\\" + std::wstring(P_LENGTH - p.size() - 1, L'd');
	for (const wchar_t *name : {L"\\a", L"\\bbbb"})
		ASSERT_TRUE(fs::create_directories(L"\\\\?\\" + p + name));
	std::ofstream(fs::path(p + L"\\a\\victim")) << "x\n";
	std::string start = narrow(p, CP_ACP);

	run_result r = run_program(kovrin_program(),
				   {"probe pwd & if exist victim (rd ..\\bbbb & md ..\\BBBB)"},
				   start);

	EXPECT_EQ(r.out, native_lines({start, start + "\\a"}));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(listed_folders(start), (std::vector<std::string>{"a", "BBBB"}))
		<< "the command did not replace bbbb";
}

// The command in the first folder listed removes a later one: it is passed
// over, with no line, however the walk would have entered it.  By a name
// that a twin differs from only in case (made on the host, as Windows
// cannot), which Wine opens case-blind where the exact name is gone, so
// that the twin would be walked again; by its short name, which proves
// nothing of a folder that is gone; and where another name begins with
// its name, which is no folder of that name.  Each folder has a folder
// "in".
TEST(kovrin_windows, passes_over_a_folder_removed_since_the_listing_however_it_is_entered)
{
	static const struct {
		const char *what;
		unsigned code_page; // see row_applies
		std::vector<std::string> folders; // UTF-8
		const char *victim;               // one of folders
	} cases[] = {
		{"a twin in case, listed last", 0, {"ab", "AB", "Ab"}, "ab"},
		{"a twin in case, listed between", 0, {"ab", "AB", "Ab"}, "Ab"},
		{"by its short name: a trailing dot", 0, {"a", "x.", "z"}, "x."},
		{"by its short name: a device's name", 0, {"a", "nul.longer", "z"},
		 "nul.longer"},
		{"by its short name: a name the code page lacks", NOT_UTF8,
		 {"a", "한글", "z"}, "한글"},
		{"a name a later one begins with", 0, {"0", "a", "ab"}, "a"},
	};
	for (const auto &c : cases) {
		if (!row_applies(c.code_page))
			continue;
		SCOPED_TRACE(c.what);
		fixture fx;
		std::wstring root = fx.root.wstring();
		std::string make = "mkdir -p";
		for (const std::string &f : c.folders)
			make += " '" + f + "/in'";
		ASSERT_TRUE(on_host(root, make)) << make;
		std::vector<std::wstring> listed = folders_in(root);
		std::wstring victim = from_utf8(c.victim);
		ASSERT_EQ(listed.size(), c.folders.size());
		ASSERT_NE(listed[0], victim) << "the victim is listed first";
		std::ofstream(fx.root / listed[0] / "victim", std::ios::binary)
			<< "rm -rf '../" << c.victim << "'\n";
		std::vector<std::string> expected = {fx.root.string()};
		for (const std::wstring &f : listed) {
			if (f == victim)
				continue;
			expected.push_back(narrow(root + L"\\" + f, CP_ACP));
			expected.push_back(narrow(root + L"\\" + f + L"\\in", CP_ACP));
		}

		run_result r = run_program(kovrin_program(),
					   {"probe pwd & probe host victim"},
					   fx.root.string());

		EXPECT_EQ(r.out, native_lines(expected));
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(folders_in(root).size(), c.folders.size() - 1);
		// Names no Windows call reaches as they are, removed as they are.
		EXPECT_TRUE(on_host(root, "rm -rf ./*"));
	}
}

// Random commands that change the tree while the walk runs, "probe shake"
// in every folder: it makes, removes, renames and moves folders, within
// the tree and out of it, at random from the draw.  After each walk:
// every run was inside the start tree, no folder ran twice unless a
// command made or moved it anew, the status is 0 exactly where no line
// was written, and the walk ended of itself.  A failing draw is named;
// KOVRIN_WINDOWS_DRAW=N walks that one alone, the same way again.
TEST(kovrin_windows, runs_only_inside_the_tree_and_each_folder_once_whatever_random_commands_do)
{
	// A few draws: each start of the interpreter under Wine is slow.
	std::vector<unsigned> draws = {1, 2, 3, 4, 5};
	if (const char *one = getenv("KOVRIN_WINDOWS_DRAW"))
		draws = {(unsigned)strtoul(one, nullptr, 10)};
	for (unsigned draw : draws) {
		SCOPED_TRACE("draw " + std::to_string(draw) +
			     ": KOVRIN_WINDOWS_DRAW=" + std::to_string(draw) +
			     " walks it again");
		fixture fx;
		fs::create_directory(fx.base / "out");
		// Two levels of two or three folders each, from the draw.
		unsigned state = draw;
		auto next = [&state] {
			state = state * 1103515245u + 12345u;
			return state >> 8;
		};
		for (unsigned i = 0, n = 2 + next() % 2; i < n; i++)
			for (unsigned j = 0, m = 2 + next() % 2; j < m; j++)
				fs::create_directories(fx.root / ("d" + std::to_string(i)) /
						       ("e" + std::to_string(j)));
		run_options opt;
		opt.time_limit = 60;

		run_result r = run_program(
			kovrin_program(),
			{"probe shake " + std::to_string(draw) + " " + fx.base.string()},
			fx.root.string(), opt);

		std::ifstream log(fx.base / "log");
		std::string start = fx.root.string(), outside, twice;
		std::set<std::string> ran, anew;
		for (std::string line; std::getline(log, line);) {
			std::istringstream words(line);
			std::string kind, index, path;
			words >> kind >> index;
			std::getline(words >> std::ws, path);
			if (kind == "new") {
				anew.insert(index);
				continue;
			}
			if (path != start && path.compare(0, start.size() + 1, start + "\\") != 0)
				outside += path + "\n";
			if (!ran.insert(index).second && anew.count(index) == 0)
				twice += path + "\n";
		}
		EXPECT_FALSE(r.timed_out) << "no end in " << opt.time_limit << " s";
		EXPECT_TRUE(r.status == 0 || r.status == -1) << "status " << r.status;
		EXPECT_EQ(r.status == 0, r.out.empty()) << r.out;
		EXPECT_FALSE(ran.empty()) << "the command never ran";
		EXPECT_EQ(outside, "");
		EXPECT_EQ(twice, "");
	}
}
