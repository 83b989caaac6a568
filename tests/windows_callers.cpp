// What callers see of kovrin.exe and how they start it: the version block
// the system's own version calls read, the command line and its arguments
// however they are quoted, the arguments the ANSI code page cannot hold,
// and the ways batch files and programs write kovrin's own path.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "harness.h"
#include "harness_win32.h"
#include "layer.h"

static std::string query(const std::vector<char> &block, const char *item)
{
	void *value = nullptr;
	UINT len = 0;

	if (!VerQueryValueA(block.data(), item, &value, &len) || len == 0)
		return "(missing)";
	return std::string(static_cast<const char *>(value));
}

// The version's two numbers as the fixed part of the block holds them,
// major in the high word; a minor of "06" reads as 6.
static DWORD version_numbers(const char *version)
{
	char *end = nullptr;
	unsigned long major = strtoul(version, &end, 10);
	unsigned long minor = strtoul(end + 1, nullptr, 10);

	return (DWORD)(major << 16 | minor);
}

TEST(kovrin_windows, carries_its_version_block)
{
	std::string exe = kovrin_program();
	DWORD ignored = 0;
	DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
	ASSERT_GT(size, 0u) << "no version block in " << exe;
	std::vector<char> block(size);
	ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, block.data()));

	struct {
		WORD language, codepage;
	} *tr = nullptr;
	UINT len = 0;
	ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
				   reinterpret_cast<void **>(&tr), &len));
	ASSERT_EQ(len, 4u);
	EXPECT_EQ(tr->language, 0x0411);
	EXPECT_EQ(tr->codepage, 1200);

	static const struct {
		const char *field, *value;
	} fields[] = {
		{"FileVersion", KOVRIN_PROJECT_VERSION},
		{"ProductVersion", KOVRIN_PROJECT_VERSION},
		{"FileDescription", "kovrin"},
		{"InternalName", "kovrin"},
		{"OriginalFilename", "kovrin.exe"},
		{"Comments", "kovrin - utility"},
		{"CompanyName", "the kovrin developers"},
		{"ProductName", "kovrin"},
		{"LegalCopyright", "Copyright (C) 2026 the kovrin developers"},
	};
	for (const auto &f : fields) {
		std::string item = std::string("\\StringFileInfo\\041104b0\\") +
				   f.field;
		EXPECT_EQ(query(block, item.c_str()), f.value) << f.field;
	}

	VS_FIXEDFILEINFO *fixed = nullptr;
	ASSERT_TRUE(VerQueryValueA(block.data(), "\\",
				   reinterpret_cast<void **>(&fixed), &len));
	EXPECT_EQ(fixed->dwFileVersionMS, version_numbers(KOVRIN_PROJECT_VERSION));
	EXPECT_EQ(fixed->dwProductVersionMS, version_numbers(KOVRIN_PROJECT_VERSION));
}

// kovrin started by cmd.exe from a batch file, its path written with
// quotes in ways that cmd.exe reads as one path and the runtime does not,
// or followed by ";", ",", "=" or "(", at which cmd.exe ends the name and
// the runtime does not: the command would be a piece of the path or hold
// the name, or the usage would answer a line that holds a command.  Each is
// refused with one line; the whole path in one pair of quotes runs
// exactly the command.
TEST(kovrin_windows, runs_exactly_the_command_or_refuses_however_a_batch_file_quotes_its_path)
{
	fixture fx;
	const std::string base = fx.base.string();
	for (const char *dir : {"e y", "bin"}) {
		fs::create_directory(fx.base / dir);
		fs::copy_file(kovrin_program(), fx.base / dir / "kovrin.exe");
	}
	// The batch file's status is kovrin's, which it also shows.
	const struct {
		std::string line;
		std::string out;
		int status;
	} starts[] = {
		{base + "\\\"e y\"\\kovrin.exe echo hi", bad_character_error() + "status -1\r\n", -1},
		{"\"" + base + "\\e y\"\\kovrin.exe echo hi", bad_character_error() + "status -1\r\n", -1},
		{base + "\\bin\\\"kovrin.exe\" echo hi", bad_character_error() + "status -1\r\n", -1},
		{"\"" + base + "\\e y\\kovrin.exe\" echo hi", "hi \r\nstatus 0\r\n", 0},
		{base + "\\bin\\kovrin.exe;echo hi", bad_character_error() + "status -1\r\n", -1},
		{base + "\\bin\\kovrin.exe,echo hi", bad_character_error() + "status -1\r\n", -1},
		{base + "\\bin\\kovrin.exe=echo hi", bad_character_error() + "status -1\r\n", -1},
		{base + "\\bin\\kovrin.exe(echo A) ^& echo B", bad_character_error() + "status -1\r\n", -1},
	};
	char system_folder[MAX_PATH];
	ASSERT_GT(GetSystemDirectoryA(system_folder, MAX_PATH), 0u);
	for (const auto &start : starts) {
		SCOPED_TRACE(start.line);
		fs::path batch = fx.base / "start.bat";
		std::ofstream(batch, std::ios::binary)
			<< "@" << start.line << "\r\n@echo status %ERRORLEVEL%\r\n";

		run_result r = run_program(std::string(system_folder) + "\\cmd.exe",
					   {"/c", batch.string()}, fx.root.string());

		EXPECT_EQ(r.out, start.out);
		EXPECT_EQ(r.status, start.status);
	}
}

// A caller that names kovrin by its path unquoted: CreateProcessW with
// the application given and the line as written, as CreateProcess(NULL,
// ...) starts it once its search has found the program, and as cmd.exe
// starts it from a line where ";", ",", "=" or "(" ended the name.  The
// runtime's split, which the probe shows given the same line, takes a
// piece of the path or the name with the command for the program name,
// or, after a blank or a tab first, an empty name and every word for the
// arguments, the path or a piece of it first (kovrin would run itself, or
// a piece of its path, in every folder): each is refused before anything
// runs.  So is a relative path that the caller found from its own working
// directory, which is not kovrin's, "\\" or "/" between its names: the
// file name it ends in, as Windows reads it (trailing dots, a stream's
// colons, a last "\" and all), is all that tells.  And a full path in
// slashes that names kovrin once its ".." is taken away, where the run
// before a "(" in it is kovrin's own path made full (D/kovrin(/../kovrin):
// cmd.exe would have run kovrin there, "(/../kovrin" among the arguments.
// A quoted path, one without a blank, a path whose folders hold ";", ",",
// "=" or "(" but no blank (a download folder's "kovrin(1)", as
// CreateProcess(NULL, ...) and a runtime that quotes only blanks pass it),
// a renamed kovrin-1.0.exe typed without ".exe", and any other name with
// the application given still run the command, which the probe, as
// COMSPEC, shows once in each folder.
TEST(kovrin_windows, refuses_a_line_whose_unquoted_program_name_the_runtime_split_amiss)
{
	fixture fx("a/");
	const std::string base = fx.base.string();
	for (const char *dir : {"e y", "bin", "kovrin(1)", "bin,x", "eq=1", "semi;colon"}) {
		fs::create_directory(fx.base / dir);
		fs::copy_file(kovrin_program(), fx.base / dir / "kovrin.exe");
	}
	fs::copy_file(kovrin_program(), fx.base / "bin" / "kovrin-1.0.exe");
	const std::string spaced = base + "\\e y\\kovrin.exe";
	const std::string plain = base + "\\bin\\kovrin.exe";
	const std::string versioned = base + "\\bin\\kovrin-1.0.exe";
	const std::string download = base + "\\kovrin(1)\\kovrin.exe";
	const std::string comma = base + "\\bin,x\\kovrin.exe";
	const std::string equals = base + "\\eq=1\\kovrin.exe";
	const std::string semicolon = base + "\\semi;colon\\kovrin.exe";
	std::string slashed_base = base;
	std::replace(slashed_base.begin(), slashed_base.end(), '\\', '/');
	const std::string slashed = slashed_base + "/e y/kovrin.exe";
	const std::string refused = bad_character_error();
	const std::string ran = with_line_ends(interpreter_ran("[echo][hi]") +
					       interpreter_ran("[echo][hi]"));
	const std::string ran_old =
		with_line_ends(interpreter_ran("[echo][..\\old\\kovrin-1.0.exe]") +
			       interpreter_ran("[echo][..\\old\\kovrin-1.0.exe]"));
	// The banner and usage, as kovrin started the usual way prints them.
	const std::string usage = run_program(kovrin_program(), {}, fx.root.string()).out;
	ASSERT_NE(usage.find(usage_line()), std::string::npos) << usage;
	// {B} stands for the fixture's base in what the runtime splits.
	const struct {
		const std::string &program;
		std::string line, split, out;
	} starts[] = {
		{spaced, spaced + " echo hi", "[{B}\\e][y\\kovrin.exe][echo][hi]", refused},
		{spaced, spaced, "[{B}\\e][y\\kovrin.exe]", refused},
		{spaced, spaced + " ", "[{B}\\e][y\\kovrin.exe]", refused},
		{spaced, base + "\\e y\\kovrin echo hi", "[{B}\\e][y\\kovrin][echo][hi]", refused},
		{spaced, base + "\\E Y\\KOVRIN.EXE echo hi", "[{B}\\E][Y\\KOVRIN.EXE][echo][hi]", refused},
		{spaced, slashed + " echo hi", "[" + slashed_base + "/e][y/kovrin.exe][echo][hi]", refused},
		{spaced, "..\\e y\\kovrin.exe echo hi", "[..\\e][y\\kovrin.exe][echo][hi]", refused},
		{spaced, base + "\\e y\\.\\kovrin.exe echo hi", "[{B}\\e][y\\.\\kovrin.exe][echo][hi]", refused},
		{plain, plain + ";echo hi", "[{B}\\bin\\kovrin.exe;echo][hi]", refused},
		{plain, plain + ",echo hi", "[{B}\\bin\\kovrin.exe,echo][hi]", refused},
		{plain, plain + "=echo hi", "[{B}\\bin\\kovrin.exe=echo][hi]", refused},
		{plain, plain + ";echo", "[{B}\\bin\\kovrin.exe;echo]", refused},
		{plain, plain + "(echo hi", "[{B}\\bin\\kovrin.exe(echo][hi]", refused},
		{plain, slashed_base + "/bin/kovrin(/../kovrin echo hi",
		 "[" + slashed_base + "/bin/kovrin(/../kovrin][echo][hi]", refused},
		{spaced, " " + spaced + " echo hi", "[][{B}\\e][y\\kovrin.exe][echo][hi]", refused},
		{spaced, "\t " + spaced, "[][{B}\\e][y\\kovrin.exe]", refused},
		{plain, " " + plain + ";echo hi", "[][{B}\\bin\\kovrin.exe;echo][hi]", refused},
		{plain, "\tkovrin(x echo hi", "[][kovrin(x][echo][hi]", refused},
		{spaced, "e y\\kovrin.exe echo hi", "[e][y\\kovrin.exe][echo][hi]", refused},
		{spaced, "e y/kovrin.exe echo hi", "[e][y/kovrin.exe][echo][hi]", refused},
		{spaced, "x\\E Y\\KOVRIN echo hi", "[x\\E][Y\\KOVRIN][echo][hi]", refused},
		{spaced, "e y\\kovrin.exe. echo hi", "[e][y\\kovrin.exe.][echo][hi]", refused},
		{spaced, "e y\\kovrin.exe.. echo hi", "[e][y\\kovrin.exe..][echo][hi]", refused},
		{spaced, "e y\\kovrin.exe:: echo hi", "[e][y\\kovrin.exe::][echo][hi]", refused},
		{spaced, "e y\\kovrin.exe\\ echo hi", "[e][y\\kovrin.exe\\][echo][hi]", refused},
		{spaced, "\"" + spaced + "\" echo hi", "[{B}\\e y\\kovrin.exe][echo][hi]", ran},
		{spaced, "\"" + spaced + "\"", "[{B}\\e y\\kovrin.exe]", usage},
		{plain, plain + " echo hi", "[{B}\\bin\\kovrin.exe][echo][hi]", ran},
		{plain, "foo echo hi", "[foo][echo][hi]", ran},
		{spaced, "foo echo hi", "[foo][echo][hi]", ran},
		{spaced, " echo hi", "[][echo][hi]", refused},
		{spaced, "\t echo hi", "[][echo][hi]", refused},
		{spaced, " \"" + spaced + "\" cd", "[][{B}\\e y\\kovrin.exe][cd]", refused},
		{plain, " kovrin cd", "[][kovrin][cd]", refused},
		{download, download + " echo hi", "[{B}\\kovrin(1)\\kovrin.exe][echo][hi]", ran},
		{comma, comma + " echo hi", "[{B}\\bin,x\\kovrin.exe][echo][hi]", ran},
		{equals, equals + " echo hi", "[{B}\\eq=1\\kovrin.exe][echo][hi]", ran},
		{semicolon, semicolon + " echo hi", "[{B}\\semi;colon\\kovrin.exe][echo][hi]", ran},
		{versioned, "kovrin-1.0 echo ..\\old\\kovrin-1.0.exe",
		 "[kovrin-1.0][echo][..\\old\\kovrin-1.0.exe]", ran_old},
	};
	for (const auto &start : starts) {
		SCOPED_TRACE(start.line);
		run_options split;
		split.env = {"KOVRIN_PROBE_ARGV=1"};
		split.whole_line = start.line;
		std::string shown = start.split;
		size_t at = shown.find("{B}");
		if (at != std::string::npos)
			shown.replace(at, 3, base);
		run_options opt;
		opt.env = {"COMSPEC=" + probe_program()};
		opt.whole_line = start.line;

		run_result s = run_program(probe_program(), {}, fx.root.string(), split);
		run_result r = run_program(start.program, {}, fx.root.string(), opt);

		EXPECT_EQ(s.out, with_line_ends(shown + "\n"));
		EXPECT_EQ(r.out, start.out);
		EXPECT_EQ(r.status, start.out == refused ? -1 : 0);
	}
}

// The ways a user or a program starts kovrin every day, each of which
// must run the command as typed, so that no refusal above grows into a
// false one: from a batch file in a folder whose path has a blank, the
// bare name that PATH finds in such a folder (a renamed kovrin-1.0.exe
// too, which cmd.exe finds by PATHEXT), relative paths, a short
// (8.3) path, call, start, cmd /c, kovrin run by kovrin, the batch file's
// own folder in quotes; and CreateProcessW with the application and a
// line that names it by its full path in quotes.  The probe, as COMSPEC,
// shows the command once in each folder; kovrin run by kovrin goes
// through cmd.exe, and the inner one runs cd in each folder at and below
// the outer one's.
TEST(kovrin_windows, runs_the_command_as_typed_however_it_is_usually_started)
{
	fixture fx("a/");
	const fs::path spaced = fx.base / "e y";
	for (const fs::path &dir : {spaced, fx.base / "bin", fx.root}) {
		fs::create_directories(dir);
		fs::copy_file(kovrin_program(), dir / "kovrin.exe");
	}
	fs::copy_file(kovrin_program(), spaced / "kovrin-1.0.exe");
	wchar_t short_form[MAX_PATH];
	DWORD n = GetShortPathNameW(spaced.wstring().c_str(), short_form, MAX_PATH);
	ASSERT_TRUE(n > 0 && n < MAX_PATH);
	const std::string short_spaced = narrow(short_form, CP_ACP);
	ASSERT_EQ(short_spaced.find(' '), std::string::npos) << short_spaced;
	const char *path = getenv("PATH");
	const std::string on_path =
		"PATH=" + spaced.string() + ";" + (path != nullptr ? path : "");
	const std::string ran = with_line_ends(interpreter_ran("[echo][hi]") +
					       interpreter_ran("[echo][hi]"));
	const std::string nested =
		cwd_lines({fx.root, fx.root / "a", fx.root / "a"});
	const struct {
		bool batch;       // a line of a batch file, else the whole line
		std::string line;
		bool through_cmd; // COMSPEC left as it is
		std::string out;  // before the batch file's status line
	} starts[] = {
		{true, "kovrin echo hi", false, ran},
		{true, ".\\kovrin echo hi", false, ran},
		{true, "..\\bin\\kovrin.exe echo hi", false, ran},
		{true, short_spaced + "\\kovrin.exe echo hi", false, ran},
		{true, "call kovrin echo hi", false, ran},
		{true, "start /wait /b kovrin echo hi", false, ran},
		{true, "cmd /c \"kovrin echo hi\"", false, ran},
		{true, "kovrin kovrin cd", true, nested},
		{true, "\"%~dp0..\\bin\\kovrin.exe\" echo hi", false, ran},
		{true, "kovrin-1.0 echo hi ..\\old\\kovrin-1.0.exe", false,
		 with_line_ends(interpreter_ran("[echo][hi][..\\old\\kovrin-1.0.exe]") +
				interpreter_ran("[echo][hi][..\\old\\kovrin-1.0.exe]"))},
		{false, "\"" + (spaced / "kovrin.exe").string() + "\" echo hi", false, ran},
	};
	char system_folder[MAX_PATH];
	ASSERT_GT(GetSystemDirectoryA(system_folder, MAX_PATH), 0u);
	for (const auto &start : starts) {
		SCOPED_TRACE(start.line);
		run_options opt;
		opt.env = {on_path};
		if (!start.through_cmd)
			opt.env.push_back("COMSPEC=" + probe_program());
		run_result r;
		if (start.batch) {
			fs::path batch = spaced / "start.bat";
			std::ofstream(batch, std::ios::binary)
				<< "@" << start.line << "\r\n@echo status %ERRORLEVEL%\r\n";
			r = run_program(std::string(system_folder) + "\\cmd.exe",
					{"/c", batch.string()}, fx.root.string(), opt);
		} else {
			opt.whole_line = start.line;
			r = run_program((spaced / "kovrin.exe").string(), {},
					fx.root.string(), opt);
		}

		EXPECT_EQ(r.out, start.out + (start.batch ? "status 0\r\n" : ""));
		EXPECT_EQ(r.status, 0);
	}
}

// Quotes, backslashes before quotes and "" in and out of a quoted part,
// as the runtime splits them: kovrin's own split of the wide line agrees,
// so the command runs.  The probe, as COMSPEC, splits the joined line
// again.
TEST(kovrin_windows, runs_exact_command_lines_however_they_are_quoted)
{
	static const struct {
		const char *line, *shown;
	} lines[] = {
		{"echo \"a\"\"b c\" x\\\"y \"p q\\\\\" r\\\\s e\"\"f",
		 "[echo][ab c xy][p][q\\][r\\\\s][ef]"},
		{"echo \"\"\"\" \"\" \\\\\\\"z \"a\"\"\" b",
		 "[echo][  \"z a][b]"},
	};
	for (const auto &l : lines) {
		SCOPED_TRACE(l.line);
		fixture fx;
		run_options opt;
		opt.env = {"COMSPEC=" + probe_program()};
		opt.line = l.line;

		run_result r = run_program(kovrin_program(), {}, fx.root.string(), opt);

		EXPECT_EQ(r.out, with_line_ends(interpreter_ran(l.shown)));
		EXPECT_EQ(r.status, 0);
	}
}

// Whether main's arguments are those of the wide command line: argv is
// what the C runtime splits from the ANSI form of the line, in which a
// best-fit quote or blank (from U+FF02, U+3000, U+2002 on code page 1252)
// moves where the arguments begin.  Wine splits the wide line itself, so
// only this table shows the ANSI split.
TEST(kovrin_windows, accepts_argv_only_as_the_exact_split_of_the_wide_line)
{
	const std::wstring x300(300, L'x');
	const std::string bytes_x300(300, 'x');
	std::wstring hyo200;
	std::string bytes_hyo200;
	for (int i = 0; i < 200; i++) {
		hyo200 += L"\u8868";
		bytes_hyo200 += "\x95\x5c";
	}
	// Three bytes each in UTF-8: more than a piece converted at a time.
	std::wstring a130;
	std::string bytes_a130;
	for (int i = 0; i < 130; i++) {
		a130 += L"\u3042";
		bytes_a130 += "\xe3\x81\x82";
	}
	const std::wstring path_quote =
		L"\"C:\\t\\x\uff02 del /q *.tmp & \uff02\\kovrin.exe\" dir";
	wchar_t cwd[MAX_PATH];
	ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
	const std::wstring here = std::wstring(cwd) + L"\\e y\\kovrin.exe";
	const struct {
		unsigned code_page; // see row_applies
		std::wstring line;
		std::vector<std::string> argv;
		bool accepted;
		// kovrin's own path, null where it is unknown.
		const wchar_t *module = L"k:\\e y\\kovrin.exe";
	} lines[] = {
		{0, L"\"C:\\k\\kovrin.exe\" dir /s", {"C:\\k\\kovrin.exe", "dir", "/s"}, true},
		{0, L"kovrin  dir \t", {"kovrin", "dir"}, true},
		{0, L"kovrin dir", {"kovrin", "dir", "x"}, false},
		{0, L"kovrin dir x", {"kovrin", "dir"}, false},
		{0, L"kovrin dir", {"kovrin", "dirx"}, false},
		{0, L"kovrin dirx", {"kovrin", "dir"}, false},
		{1252, path_quote,
		 {"C:\\t\\x", "del", "/q", "*.tmp", "&", "\\kovrin.exe", "dir"}, false},
		{0, path_quote, {"C:\\t\\x? del /q *.tmp & ?\\kovrin.exe", "dir"}, true},
		{1252, L"\"a\uff02 del *.tmp & \uff02\" dir",
		 {"a", "del", "*.tmp", "&", "", "dir"}, false},
		{1252, L"C:\\t\\x\u3000y\\kovrin.exe dir",
		 {"C:\\t\\x", "y\\kovrin.exe", "dir"}, false},
		{1252, L"C:\\t\\x\u2002&\u2002del\u2002*.tmp\u2002&\u2002\\kovrin.exe dir",
		 {"C:\\t\\x", "&", "del", "*.tmp", "&", "\\kovrin.exe", "dir"}, false},
		{932, L"C:\\t\\x\u3000y\\kovrin.exe dir",
		 {"C:\\t\\x\x81\x40y\\kovrin.exe", "dir"}, true},
		{0, L"\"C:\\t\\\ud55c\\kovrin.exe\" dir", {"C:\\t\\?\\kovrin.exe", "dir"}, true},
		{0, L"k a\\\"b \"c d\" e\\\\\"f g\" h\\\\i \"\"",
		 {"k", "a\"b", "c d", "e\\f g", "h\\\\i", ""}, true},
		// The program name must end where the runtime ends it and the
		// shell that found the program too; else no argument can be
		// trusted.  Quoted, it ends at its closing quote on real Windows,
		// at the next blank outside quotes under Wine: both are refused.
		{0, L"\"k:\\e y\\kovrin.exe\" echo hi", {"k:\\e y\\kovrin.exe", "echo", "hi"}, true},
		{0, L"\"k:\\e y\\kovrin.exe\"\techo", {"k:\\e y\\kovrin.exe", "echo"}, true},
		{0, L"\"k:\\kovrin.exe\"", {"k:\\kovrin.exe"}, true},
		{0, L"kovrin", {"kovrin"}, true},
		{0, L"\"k:\\e y\"\\kovrin.exe echo hi", {"k:\\e y", "\\kovrin.exe", "echo", "hi"}, false},
		{0, L"\"k:\\e y\"\\kovrin.exe echo hi", {"k:\\e y\\kovrin.exe", "echo", "hi"}, false},
		{0, L"\"k:\\e y\"\\kovrin.exe", {"k:\\e y\\kovrin.exe"}, false},
		{0, L"k:\\\"e y\"\\kovrin.exe echo hi", {"k:\\\"e", "y\\kovrin.exe", "echo", "hi"}, false},
		{0, L"k:\\\"kovrin.exe\" echo hi", {"k:\\\"kovrin.exe\"", "echo", "hi"}, false},
		{0, L"k:\\\"kovrin.exe\" echo hi", {"k:\\kovrin.exe echo hi"}, false},
		{0, L"\"k:\\e y\\kovrin.exe echo hi", {"k:\\e y\\kovrin.exe echo hi"}, false},
		{0, L"\"k:\\kovrin.exe", {"k:\\kovrin.exe"}, false},
		{0, L"k \"a\"\"b c\"", {"k", "a\"b c"}, true},
		{0, L"k \"a\"\"b c\"", {"k", "a\"b", "c"}, false},
		{0, L"k a\"\"b \"a\"\"\" b", {"k", "ab", "a\"", "b"}, true},
		{0, L"k \ud55c", {"k", "?"}, false},
		{65001, L"k \ud55c \U0001F600", {"k", "\xed\x95\x9c", "\xf0\x9f\x98\x80"}, true},
		{0, std::wstring(L"k a") + (wchar_t)0xd800, {"k", "a?"}, false},
		{0, L"k " + x300, {"k", bytes_x300}, true},
		{0, L"k " + x300 + L"y", {"k", bytes_x300 + "z"}, false},
		{0, L"k " + x300 + L"\ud55c", {"k", bytes_x300 + "?"}, false},
		{932, L"k " + hyo200, {"k", bytes_hyo200}, true},
		{932, L"k " + hyo200, {"k", bytes_hyo200 + "\x95\x5c"}, false},
		{65001, L"k " + a130, {"k", bytes_a130}, true},
		// A caller that did not quote kovrin's path, where it holds a
		// blank or a tab, left the runtime to split the path itself:
		// refused in every spelling that names the module, and whatever
		// follows.  Any other name, with the application given, is the
		// caller's to choose.
		{0, L"k:\\e y\\kovrin.exe echo hi", {"k:\\e", "y\\kovrin.exe", "echo", "hi"}, false},
		{0, L"k:\\e y\\kovrin.exe", {"k:\\e", "y\\kovrin.exe"}, false},
		{0, L"k:\\e y\\kovrin.exe ", {"k:\\e", "y\\kovrin.exe"}, false},
		{0, L"k:\\e y\\kovrin.exe\techo", {"k:\\e", "y\\kovrin.exe", "echo"}, false},
		{0, L"k:\\e y\\kovrin.exe  echo", {"k:\\e", "y\\kovrin.exe", "echo"}, false},
		{0, L"k:\\e\ty\\kovrin.exe echo", {"k:\\e", "y\\kovrin.exe", "echo"}, false,
		 L"k:\\e\ty\\kovrin.exe"},
		{0, L"k:\\a b\\c d\\kovrin.exe echo", {"k:\\a", "b\\c", "d\\kovrin.exe", "echo"}, false,
		 L"k:\\a b\\c d\\kovrin.exe"},
		{0, L"K:\\E Y\\KOVRIN.EXE echo hi", {"K:\\E", "Y\\KOVRIN.EXE", "echo", "hi"}, false},
		{0, L"k:/e y/kovrin.exe echo hi", {"k:/e", "y/kovrin.exe", "echo", "hi"}, false},
		{0, L"k:\\e y\\kovrin echo hi", {"k:\\e", "y\\kovrin", "echo", "hi"}, false},
		{0, L"k:\\e y\\KOVRIN echo hi", {"k:\\e", "y\\KOVRIN", "echo", "hi"}, false},
		{0, L"k:\\e y\\kovrin echo hi", {"k:\\e", "y\\kovrin", "echo", "hi"}, false,
		 L"k:\\e y\\KOVRIN.EXE"},
		{0, L"k:\\e y\\kovrin.exe. echo hi", {"k:\\e", "y\\kovrin.exe.", "echo", "hi"}, false},
		{0, L"k:\\x\\..\\e y\\.\\kovrin.exe echo hi",
		 {"k:\\x\\..\\e", "y\\.\\kovrin.exe", "echo", "hi"}, false},
		{0, L"e y\\kovrin.exe echo hi", {"e", "y\\kovrin.exe", "echo", "hi"}, false, here.c_str()},
		{0, L"kovrin x echo hi", {"kovrin", "x", "echo", "hi"}, false, L"k:\\t\\kovrin x.exe"},
		{0, L"kovrin x.exe echo hi", {"kovrin", "x.exe", "echo", "hi"}, false, L"k:\\t\\kovrin x.exe"},
		{0, L"k:\\e y\\kovrin.exe echo hi", {"k:\\e", "y\\kovrin.exe", "echo", "hi"}, false, nullptr},
		{0, L"kovrin echo hi", {"kovrin", "echo", "hi"}, false, nullptr},
		{0, L"\"k:\\e y\\kovrin.exe\" echo hi", {"k:\\e y\\kovrin.exe", "echo", "hi"}, true, nullptr},
		{0, L"kovrin", {"kovrin"}, true, nullptr},
		{0, L"kovrin ", {"kovrin"}, true, nullptr},
		{0, L"foo echo hi", {"foo", "echo", "hi"}, true, L"C:\\t\\kovrin.exe"},
		{0, L"foo echo hi", {"foo", "echo", "hi"}, true},
		{0, L"k:\\t\\kovrin.exe echo hi", {"k:\\t\\kovrin.exe", "echo", "hi"}, true,
		 L"k:\\t\\kovrin.exe"},
		{0, L"k:\\e echo hi", {"k:\\e", "echo", "hi"}, true},
		{0, L"k:\\e y\\kovrinx echo hi", {"k:\\e", "y\\kovrinx", "echo", "hi"}, true},
		{0, L"k:\\e y\\kovrinx.exe echo", {"k:\\e", "y\\kovrinx.exe", "echo"}, true},
		{0, L"k:\\e \"y\\kovrin.exe\" echo", {"k:\\e", "y\\kovrin.exe", "echo"}, true},
		{0, L"k:\\t\\kovrin.exe \\..\\kovrin.exe echo", {"k:\\t\\kovrin.exe", "\\..\\kovrin.exe", "echo"},
		 true, L"k:\\t\\kovrin.exe"},
		// A caller that found the program from a working directory of
		// its own: a longer run that ends in the module's file name,
		// with or without ".exe", in any case, is enough.  A first word
		// that names that file is the program's name, whatever follows.
		{0, L"e y\\kovrin.exe echo hi", {"e", "y\\kovrin.exe", "echo", "hi"}, false},
		{0, L"x\\E Y\\KOVRIN echo hi", {"x\\E", "Y\\KOVRIN", "echo", "hi"}, false},
		{0, L"e y\\kovrin.exe. echo hi", {"e", "y\\kovrin.exe.", "echo", "hi"}, false},
		{0, L"e y\\kovrin.exe.. echo hi", {"e", "y\\kovrin.exe..", "echo", "hi"}, false},
		{0, L"e y\\kovrin.exe:: echo hi", {"e", "y\\kovrin.exe::", "echo", "hi"}, false},
		{0, L"e y\\kovrin.exe\\ echo hi", {"e", "y\\kovrin.exe\\", "echo", "hi"}, false},
		{0, L"e y\\KOVRIN. echo hi", {"e", "y\\KOVRIN.", "echo", "hi"}, false},
		{0, L"kv copy kovrin.exe", {"kv", "copy", "kovrin.exe"}, true},
		{0, L"kv copy a\\kovrin.exe", {"kv", "copy", "a\\kovrin.exe"}, false},
		{0, L"kovrin kovrin cd", {"kovrin", "kovrin", "cd"}, true},
		{0, L"kovrin.EXE echo k:\\e y\\kovrin.exe", {"kovrin.EXE", "echo", "k:\\e", "y\\kovrin.exe"}, true},
		{0, L".\\kovrin echo hi", {".\\kovrin", "echo", "hi"}, true},
		{0, L"..\\bin\\kovrin.exe echo hi", {"..\\bin\\kovrin.exe", "echo", "hi"}, true},
		{0, L"k:\\EY~1\\kovrin.exe kovrin cd", {"k:\\EY~1\\kovrin.exe", "kovrin", "cd"}, true},
		// cmd.exe's search adds ".exe" to a name with a dot in it too.
		{0, L"kovrin-1.0 dir /b ..\\old\\kovrin-1.0.exe",
		 {"kovrin-1.0", "dir", "/b", "..\\old\\kovrin-1.0.exe"}, true, L"k:\\t\\kovrin-1.0.exe"},
		{0, L"k:\\e y\\kovrin.x echo", {"k:\\e", "y\\kovrin.x", "echo"}, false,
		 L"k:\\e y\\kovrin.x.exe"},
		// Blanks or tabs first: the runtime's program name is empty and
		// every word is an argument, the caller's name for the program
		// among them, quoted or not.
		{0, L" echo hi", {"", "echo", "hi"}, false},
		{0, L"\t echo hi", {"", "echo", "hi"}, false},
		{0, L" ", {""}, false},
		{0, L" \"k:\\e y\\kovrin.exe\" cd", {"", "k:\\e y\\kovrin.exe", "cd"}, false},
		{0, L" kovrin cd", {"", "kovrin", "cd"}, false},
		{0, L" k:\\e y\\kovrin.exe echo hi", {"", "k:\\e", "y\\kovrin.exe", "echo", "hi"}, false},
		{0, L"\t\tk:\\e y\\kovrin.exe", {"", "k:\\e", "y\\kovrin.exe"}, false},
		{0, L"  e y\\KOVRIN echo", {"", "e", "y\\KOVRIN", "echo"}, false},
		{0, L" k:\\t\\kovrin.exe;echo hi", {"", "k:\\t\\kovrin.exe;echo", "hi"}, false},
		{0, L" \"k:\\e y\"\\kovrin.exe echo", {"", "k:\\e y\\kovrin.exe", "echo"}, false},
		{0, L" k:\\e y\\kovrin.exe echo hi", {"", "k:\\e", "y\\kovrin.exe", "echo", "hi"}, false, nullptr},
		{0, L" echo hi", {"", "echo", "hi"}, false, nullptr},
		// cmd.exe ends a command's name at ";", ",", "=" and "(" too,
		// where the runtime does not: the command would begin inside
		// the name.
		{0, L"k:\\t\\kovrin.exe;echo hi", {"k:\\t\\kovrin.exe;echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe,echo hi", {"k:\\t\\kovrin.exe,echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe=echo hi", {"k:\\t\\kovrin.exe=echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe(echo A) & echo B", {"k:\\t\\kovrin.exe(echo", "A)", "&", "echo", "B"},
		 false, L"k:\\t\\kovrin.exe"},

		{0, L"\"k:\\a (b)\\kovrin.exe\" echo", {"k:\\a (b)\\kovrin.exe", "echo"}, true,
		 L"k:\\a (b)\\kovrin.exe"},
		{0, L"kovrin;echo", {"kovrin;echo"}, false},
		// But a path whose folders hold them, with no blank, as a
		// download folder's "kovrin(1)" and a runtime that quotes only
		// blanks leave it, is kovrin's where the whole run is the
		// module and no shorter run that ends before one of them is:
		// cmd.exe could not have started kovrin from it.  A shorter run
		// that is a full path is held against the module's, any other
		// against its file name, with or without ".exe".
		{0, L"C:\\Users\\me\\Downloads\\kovrin(1)\\kovrin.exe del *.bak",
		 {"C:\\Users\\me\\Downloads\\kovrin(1)\\kovrin.exe", "del", "*.bak"}, true,
		 L"C:\\Users\\me\\Downloads\\kovrin(1)\\kovrin.exe"},
		{0, L"k:\\a(b\\kovrin.exe", {"k:\\a(b\\kovrin.exe"}, true, L"k:\\a(b\\kovrin.exe"},
		{0, L"k:\\a=b\\kovrin.exe", {"k:\\a=b\\kovrin.exe"}, true, L"k:\\a=b\\kovrin.exe"},
		{0, L"k:\\bin,x\\kovrin.exe echo", {"k:\\bin,x\\kovrin.exe", "echo"}, true,
		 L"k:\\bin,x\\kovrin.exe"},
		{0, L"k:\\eq=1\\kovrin.exe echo", {"k:\\eq=1\\kovrin.exe", "echo"}, true,
		 L"k:\\eq=1\\kovrin.exe"},
		{0, L"k:\\semi;colon\\kovrin.exe echo", {"k:\\semi;colon\\kovrin.exe", "echo"}, true,
		 L"k:\\semi;colon\\kovrin.exe"},
		{0, L"bin,x\\kovrin.exe echo", {"bin,x\\kovrin.exe", "echo"}, true,
		 L"k:\\t\\bin,x\\kovrin.exe"},
		{0, L"k:\\t\\kovrin(1)\\kovrin.exe echo", {"k:\\t\\kovrin(1)\\kovrin.exe", "echo"}, false,
		 L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe(1)\\kovrin.exe echo", {"k:\\t\\kovrin.exe(1)\\kovrin.exe", "echo"},
		 false, L"k:\\t\\kovrin.exe"},
		{0, L"kovrin(1)\\kovrin.exe echo", {"kovrin(1)\\kovrin.exe", "echo"}, false,
		 L"k:\\t\\kovrin(1)\\kovrin.exe"},
		{0, L"x\\kovrin.exe,y\\kovrin.exe echo", {"x\\kovrin.exe,y\\kovrin.exe", "echo"}, false,
		 L"k:\\t\\x\\kovrin.exe,y\\kovrin.exe"},
		{0, L"(a\\kovrin.exe echo", {"(a\\kovrin.exe", "echo"}, false, L"k:\\t\\(a\\kovrin.exe"},
		{0, L"k:\\a(b\\kovrin.exe echo", {"k:\\a(b\\kovrin.exe", "echo"}, false, nullptr},
		{0, L"\"k:\\a;b,c=d\\kovrin.exe\" echo", {"k:\\a;b,c=d\\kovrin.exe", "echo"}, true,
		 L"k:\\a;b,c=d\\kovrin.exe"},
	};
	for (const auto &l : lines) {
		if (!row_applies(l.code_page))
			continue;
		SCOPED_TRACE(to_utf8(l.line.substr(0, 60)) + " / " +
			     (l.module != nullptr ? to_utf8(l.module) : "(unknown)"));
		std::vector<std::string> copy = l.argv;
		std::vector<char *> argv;
		for (std::string &a : copy)
			argv.push_back(&a[0]);
		argv.push_back(nullptr);

		EXPECT_EQ(arguments_match(l.line.c_str(), l.module,
					  (int)copy.size(), argv.data()),
			  l.accepted);
	}
}

// An argument with a look-alike in the ANSI code page is refused before
// anything runs; exact ones, Japanese on code page 932 too, go through
// byte for byte.  The program's own path may hold anything.
TEST(kovrin_windows, refuses_an_argument_the_ansi_code_page_cannot_hold)
{
	static const struct {
		unsigned code_page; // see row_applies
		const char *folder; // where a copy of kovrin runs, or null
		std::vector<std::string> args;
		bool refused;
	} runs[] = {
		{1252, nullptr, {"probe", "args", "＼∖．．"}, true},
		{1252, nullptr, {"probe", "args", "café", "¥"}, false},
		{932, nullptr, {"probe", "args", "¥"}, true},
		{932, nullptr, {"probe", "args", "café"}, true},
		{932, nullptr, {"probe", "args", "表示", "ＡＢＣ", "＼"}, false},
		{NOT_UTF8, nullptr, {"probe", "args", "한"}, true},
		{NOT_UTF8, nullptr, {"probe", "args", std::string(300, 'x') + "한"}, true},
		{65001, nullptr, {"probe", "args", "한국어", "😀", "café", "¥", "＼"}, false},
		{0, "한", {"probe", "args", "a"}, false},
	};
	for (const auto &run : runs) {
		if (!row_applies(run.code_page))
			continue;
		std::string shown;
		for (const std::string &a : run.args)
			shown += "[" + a.substr(0, 20) + "]";
		SCOPED_TRACE(shown);
		fixture fx;
		std::string program = utf8_program();
		if (run.folder != nullptr) {
			std::wstring dir = fx.base.wstring() + L"\\" + from_utf8(run.folder);
			ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
			ASSERT_TRUE(CopyFileW(from_utf8(program).c_str(),
					      (dir + L"\\kovrin.exe").c_str(), TRUE));
			program = to_utf8(dir + L"\\kovrin.exe");
		}
		std::string expected;
		if (run.refused) {
			expected = bad_character_error();
		} else {
			for (size_t i = 2; i < run.args.size(); i++)
				expected += "[" + native_name(run.args[i]) + "]";
			expected = with_line_ends(expected + "\n");
		}
		run_options opt;
		opt.utf8 = true;

		run_result r = run_program(program, run.args,
					   to_utf8(fx.root.wstring()), opt);

		EXPECT_EQ(r.out, expected);
		EXPECT_EQ(r.status, run.refused ? -1 : 0);
	}
}
