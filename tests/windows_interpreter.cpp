// The interpreter kovrin hands the command line to: the one COMSPEC names,
// else cmd.exe of the system folder, never one planted in the tree, and
// which forms of a path name one with no help from the working directory.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"
#include "layer.h"

// \\kovrin\share for one case, or none off Wine.  Wine serves
// \\server\share from the prefix's folder dosdevices\unc\server\share,
// which no Windows call can make, so it is made through the drive of the
// host's root; removed, with what was put there, when the case ends.
struct wine_share {
	std::wstring host; // the share's folder by a drive path, empty for none

	wine_share()
	{
		const char *prefix = getenv("WINEPREFIX");
		std::error_code ec;
		if (prefix == nullptr)
			return;
		host = L"Z:" + widen(prefix, CP_UTF8) + L"/dosdevices/unc/kovrin/share";
		std::replace(host.begin(), host.end(), L'/', L'\\');
		fs::create_directories(fs::path(host), ec);
		if (!fs::is_directory(fs::path(host)))
			host.clear();
	}
	~wine_share()
	{
		std::error_code ec;
		if (host.empty())
			return;
		fs::remove_all(fs::path(host).parent_path(), ec);
		fs::remove(fs::path(host).parent_path().parent_path(), ec); // if empty
	}
	wine_share(const wine_share &) = delete;
	wine_share &operator=(const wine_share &) = delete;
};

// The runtime's system() starts whatever COMSPEC names, with "/c" and the
// command line; here the probe stands in for cmd.exe and shows what it
// was given, once in every folder.  A UNC path is as full as a drive path.
TEST(kovrin_windows, hands_the_command_line_to_the_interpreter_comspec_names)
{
	wine_share share;
	std::vector<std::string> comspecs = {probe_program()};
	if (!share.host.empty()) {
		fs::copy_file(probe_program(), fs::path(share.host) / "probe.exe");
		comspecs.push_back("\\\\kovrin\\share\\probe.exe");
	}
	for (const std::string &comspec : comspecs) {
		SCOPED_TRACE("COMSPEC=" + comspec);
		fixture fx("a/ a/b/");
		run_options opt;
		opt.env = {"COMSPEC=" + comspec};

		run_result r = run_program(kovrin_program(), {"echo", "a", "b"},
					   fx.root.string(), opt);

		const std::string ran = interpreter_ran("[echo][a][b]");
		EXPECT_EQ(r.out, with_line_ends(ran + ran + ran));
		EXPECT_EQ(r.status, 0);
	}
	if (share.host.empty())
		GTEST_SKIP() << "no Wine prefix to serve a share from: the UNC "
				"path was not tried";
}

// The longest command line kovrin takes, 259 bytes with the blank it
// puts after each argument, reaches an interpreter whose path is as long
// as a full path may be (259 characters) whole: the probe shows what
// came after " /c " as it came.
TEST(kovrin_windows, hands_the_longest_command_line_whole_to_the_longest_comspec)
{
	enum { LONGEST_PATH = MAX_PATH - 1, LONGEST_LINE = PATH_BUFFER - 1 };
	fixture fx;
	std::string folder = fx.base.string() + "\\";
	std::string comspec = folder +
			      std::string(LONGEST_PATH - folder.size() - 4, 'p') +
			      ".exe";
	ASSERT_EQ(comspec.size(), (size_t)LONGEST_PATH);
	fs::copy_file(probe_program(), comspec);
	// "echo ", the pad and the blank after it.
	std::string pad(LONGEST_LINE - 6, 'x');
	run_options opt;
	opt.env = {"COMSPEC=" + comspec, "KOVRIN_PROBE_RAW=1"};

	run_result r = run_program(kovrin_program(), {"echo", pad},
				   fx.root.string(), opt);

	EXPECT_EQ(r.out, with_line_ends("[echo " + pad + " ]\n"));
	EXPECT_EQ(r.status, 0);
}

// The interpreter COMSPEC names, else the fallback (cmd.exe of the system
// folder); where neither starts, no command ran and the walk must know.
// The probe marks the folder it ran in, as an interpreter would run the
// command there.
TEST(kovrin_windows, starts_comspec_else_the_fallback_else_says_none_started)
{
	fixture fx;
	std::wstring probe = widen(probe_program(), CP_ACP);
	std::wstring none = fx.base.wstring() + L"\\no-such-interpreter.exe";
	const struct {
		const wchar_t *comspec, *fallback;
		int status;
	} runs[] = {
		{probe.c_str(), none.c_str(), 0},
		{none.c_str(), probe.c_str(), 0},
		{L"", probe.c_str(), 0},
		{none.c_str(), none.c_str(), -1},
		{L"", L"", -1},
	};
	wchar_t was[MAX_PATH];
	ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, was), 0u);
	ASSERT_TRUE(SetCurrentDirectoryW(fx.root.wstring().c_str()));
	for (const auto &run : runs) {
		SCOPED_TRACE(narrow(run.comspec, CP_UTF8) + " / " +
			     narrow(run.fallback, CP_UTF8));
		fs::remove(fx.root / "visits");

		int status = run_through(run.comspec, run.fallback, "mark");

		EXPECT_EQ(status, run.status);
		EXPECT_EQ(fs::exists(fx.root / "visits"), run.status == 0);
	}
	SetCurrentDirectoryW(was);
}

// Where COMSPEC is unset or names nothing that starts, cmd.exe of the
// system folder runs the commands.
TEST(kovrin_windows, runs_the_commands_with_cmd_where_comspec_is_unset_or_unusable)
{
	for (const char *comspec : {"COMSPEC", "COMSPEC=C:\\no\\such\\cmd.exe"}) {
		SCOPED_TRACE(comspec);
		fixture fx("a/");
		run_options opt;
		opt.env = {comspec};

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   fx.root.string(), opt);

		EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "a"}));
		EXPECT_EQ(r.status, 0);
	}
}

// A COMSPEC that is no full path Windows completes from the working
// directory, which is every folder of the walk, or from the current
// drive: it is not used, and a cmd.exe planted in the tree never runs in
// place of the interpreter.  The planted one is the probe, which would
// show the switches and the line.
TEST(kovrin_windows, never_runs_a_cmd_exe_planted_in_the_tree_whatever_comspec_says)
{
	fixture fx("a/");
	fs::copy_file(probe_program(), fx.root / "a" / "cmd.exe");
	std::string root = fx.root.string();
	const std::string comspecs[] = {
		"cmd.exe",
		"a\\cmd.exe",
		root.substr(2) + "\\a\\cmd.exe", // from the root of the drive
		root.substr(0, 2) + "cmd.exe",    // in the drive's own folder
	};
	for (const std::string &comspec : comspecs) {
		SCOPED_TRACE("COMSPEC=" + comspec);
		run_options opt;
		opt.env = {"COMSPEC=" + comspec};

		run_result r = run_program(kovrin_program(), {"probe", "pwd"},
					   root, opt);

		EXPECT_EQ(r.out, cwd_lines({fx.root, fx.root / "a"}));
		EXPECT_EQ(r.status, 0);
	}
}

// COMSPEC is used only as a drive path or a UNC one, and the start only
// as a drive path (a UNC one gets a line of its own); every other form is
// completed from the working directory or the current drive, or is a
// device path or a relative form in which cmd.exe cannot stand.
TEST(kovrin_windows, tells_drive_and_unc_paths_from_every_other_form)
{
	static const struct {
		const wchar_t *path;
		bool drive, unc;
	} paths[] = {
		{L"C:\\", true, false},
		{L"z:/tmp", true, false},
		{L"C:\\Program Files\\cmd.exe", true, false},
		{L"\\\\server\\share\\cmd.exe", false, true},
		{L"//server/share", false, true},
		{L"\\\\?\\UNC\\server\\share", false, true},
		{L"\\\\?\\unc\\server\\share", false, true},
		{L"\\\\?\\UNCx\\probe.exe", false, false}, // a device UNCx
		{L"\\\\?\\C:\\proj", false, false},
		{L"\\\\.\\C:\\proj", false, false},
		{L"\\\\?\\unix\\home\\user", false, false},
		{L"unix\\home\\user", false, false},
		{L"cmd.exe", false, false},
		{L"bin\\cmd.exe", false, false},
		{L"\\Windows\\cmd.exe", false, false},
		{L"C:cmd.exe", false, false},
		{L"1:\\x", false, false},
		{L"\\\\", false, false},
		{L"", false, false},
	};
	for (const auto &p : paths) {
		SCOPED_TRACE(narrow(p.path, CP_UTF8));
		EXPECT_EQ(is_drive_path(p.path), p.drive);
		EXPECT_EQ(is_unc_path(p.path), p.unc);
	}
}
