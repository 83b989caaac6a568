// The walk on Windows: the way back by the saved path, and a start folder
// read by its short form.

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
