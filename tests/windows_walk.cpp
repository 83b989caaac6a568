// The walk on Windows: the way back by the saved path, a start folder
// read by its short form, and a folder entered by its short name that
// cannot be entered, which is no folder that is gone.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"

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

// A start folder that the ANSI code page cannot hold is read as its short
// form; where that is too long too, nothing runs, as for any path too long.
TEST(kovrin_windows, runs_nothing_where_the_short_form_of_the_start_is_too_long)
{
	if (code_page_holds("한"))
		GTEST_SKIP() << "code page " << ansi_code_page() << " holds Hangul";
	fixture fx;
	// Each one-character name has an eight-character short name.
	std::wstring start = fx.root.wstring();
	for (int i = 0; i < 40; i++) {
		start += L"\\\ud55c";
		ASSERT_TRUE(CreateDirectoryW(start.c_str(), nullptr));
	}
	ASSERT_LT(start.size(), 200u);
	run_options opt;
	opt.utf8 = true;
	opt.time_limit = 60;

	run_result r = run_program(utf8_program(), {"probe", "pwd"},
				   to_utf8(start), opt);

	EXPECT_EQ(r.out, getcwd_error());
	EXPECT_EQ(r.status, -1);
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
