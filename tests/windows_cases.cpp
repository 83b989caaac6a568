// What only the Windows build has: the version block of kovrin.exe, read
// back through the system's own version calls, the interpreter COMSPEC
// names, and names and arguments the ANSI code page cannot hold.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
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
		{"FileVersion", "0.06"},
		{"ProductVersion", "0.06"},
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
	EXPECT_EQ(fixed->dwFileVersionMS, 0x00000006u);
	EXPECT_EQ(fixed->dwProductVersionMS, 0x00000006u);
}

// The runtime's system() starts whatever COMSPEC names, with "/c" and the
// command line; here the probe stands in for cmd.exe and shows what it
// was given, once in every folder.
TEST(kovrin_windows, hands_the_command_line_to_the_interpreter_comspec_names)
{
	fixture fx("a/ a/b/");
	run_options opt;
	opt.env = {"COMSPEC=" + probe_program()};

	run_result r = run_program(kovrin_program(), {"echo", "a", "b"},
				   fx.root.string(), opt);

	EXPECT_EQ(r.out, with_line_ends("[/c][echo][a][b]\n[/c][echo][a][b]\n"
					"[/c][echo][a][b]\n"));
	EXPECT_EQ(r.status, 0);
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
// show "[/c]" and the line.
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

// kovrin started by cmd.exe from a batch file, its path written with
// quotes in ways that cmd.exe reads as one path and the runtime does not,
// or followed by ";", "," or "=", at which cmd.exe ends the name and the
// runtime does not: the command would be a piece of the path or hold the
// name, or the usage would answer a line that holds a command.  Each is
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
// starts it from a line where ";", "," or "=" ended the name.  The
// runtime's split, which the probe shows given the same line, takes a
// piece of the path or the name with the command for the program name:
// each is refused before anything runs.  A quoted path, one without a
// blank, and any name with the application given still run the command,
// which the probe, as COMSPEC, shows once in each folder.
TEST(kovrin_windows, refuses_a_line_whose_unquoted_program_name_the_runtime_split_amiss)
{
	fixture fx("a/");
	const std::string base = fx.base.string();
	for (const char *dir : {"e y", "bin"}) {
		fs::create_directory(fx.base / dir);
		fs::copy_file(kovrin_program(), fx.base / dir / "kovrin.exe");
	}
	const std::string spaced = base + "\\e y\\kovrin.exe";
	const std::string plain = base + "\\bin\\kovrin.exe";
	std::string slashed_base = base;
	std::replace(slashed_base.begin(), slashed_base.end(), '\\', '/');
	const std::string slashed = slashed_base + "/e y/kovrin.exe";
	const std::string refused = bad_character_error();
	const std::string ran = with_line_ends("[/c][echo][hi]\n[/c][echo][hi]\n");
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
		{spaced, "\"" + spaced + "\" echo hi", "[{B}\\e y\\kovrin.exe][echo][hi]", ran},
		{spaced, "\"" + spaced + "\"", "[{B}\\e y\\kovrin.exe]", usage},
		{plain, plain + " echo hi", "[{B}\\bin\\kovrin.exe][echo][hi]", ran},
		{plain, "foo echo hi", "[foo][echo][hi]", ran},
		{spaced, "foo echo hi", "[foo][echo][hi]", ran},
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

// A row of a table for code page code_page, 0 for any, or NOT_UTF8 for
// any but UTF-8, which holds every name exactly.
enum { NOT_UTF8 = 1 };

static bool row_applies(unsigned code_page)
{
	unsigned acp = ansi_code_page();

	return code_page == 0 || code_page == acp ||
	       (code_page == NOT_UTF8 && acp != CP_UTF8);
}

// The cases below spell every name and path in UTF-8.
static std::wstring from_utf8(const std::string &utf8)
{
	return widen(utf8, CP_UTF8);
}

static std::string to_utf8(const std::wstring &w)
{
	return narrow(w, CP_UTF8);
}

// The folders below dir (a "\\?\" path, so that Windows keeps every name
// as it is), dir itself first, as paths relative to top in UTF-8.
static void scan(const std::wstring &top, const std::wstring &rel,
		 std::vector<std::wstring> *out)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW((top + rel + L"*").c_str(), &found);

	out->push_back(rel);
	if (h == INVALID_HANDLE_VALUE)
		return;
	do {
		std::wstring name = found.cFileName;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
		    name != L"." && name != L"..")
			scan(top, rel + name + L"\\", out);
	} while (FindNextFileW(h, &found));
	FindClose(h);
}

static void empty_folder(const std::wstring &dir)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW((dir + L"*").c_str(), &found);

	if (h == INVALID_HANDLE_VALUE)
		return;
	do {
		std::wstring name = found.cFileName;
		std::wstring path = dir + name;
		if (name == L"." || name == L"..")
			continue;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
			empty_folder(path + L"\\");
			RemoveDirectoryW(path.c_str());
		} else {
			DeleteFileW(path.c_str());
		}
	} while (FindNextFileW(h, &found));
	FindClose(h);
}

// A drive of its own for one case, emptied before and after: a walk that
// escapes to the root of its drive finds only the case's tree there.
struct sandbox {
	std::wstring top; // "\\?\K:\"

	explicit sandbox(char drive)
		: top(std::wstring(L"\\\\?\\") + (wchar_t)drive + L":\\")
	{
		empty_folder(top);
	}
	~sandbox() { empty_folder(top); }
	sandbox(const sandbox &) = delete;
	sandbox &operator=(const sandbox &) = delete;

	bool present() const
	{
		DWORD a = GetFileAttributesW(top.c_str());
		return a != INVALID_FILE_ATTRIBUTES &&
		       (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
	}

	// A folder of the drive as a failure shows it, "K:\t\¥\".
	std::string shown(const std::wstring &rel) const
	{
		return to_utf8(top.substr(4) + rel);
	}

	// Makes path (UTF-8, "/" between names) and every folder above it.
	bool make(const std::string &path) const
	{
		std::wstring w = from_utf8(path), sofar = top;
		size_t from = 0;
		for (size_t at; from <= w.size(); from = at + 1) {
			at = w.find(L'/', from);
			if (at == std::wstring::npos)
				at = w.size();
			sofar += w.substr(from, at - from);
			if (!CreateDirectoryW(sofar.c_str(), nullptr) &&
			    GetLastError() != ERROR_ALREADY_EXISTS)
				return false;
			sofar += L'\\';
		}
		return true;
	}

	// Every folder of the drive, root included, sorted, relative to it.
	std::vector<std::wstring> folders() const
	{
		std::vector<std::wstring> out;
		scan(top, L"", &out);
		std::sort(out.begin(), out.end());
		return out;
	}

	// One line for each of folders: "path (UTF-8): times the probe
	// marked it".
	std::string visits(const std::vector<std::wstring> &folders) const
	{
		std::string out;
		for (const std::wstring &f : folders)
			out += shown(f) + ": " + std::to_string(marks(f)) + "\n";
		return out;
	}

	// How many times the probe marked the folder f.
	int marks(const std::wstring &f) const
	{
		std::ifstream in(fs::path(top + f + L"visits"));
		std::string line;
		int n = 0;
		while (std::getline(in, line))
			n++;
		return n;
	}

	// The same lines for a walk that marked each folder at or below
	// start once and nothing else.
	std::string once_below(const std::vector<std::wstring> &folders,
			       const std::string &start) const
	{
		std::wstring below = from_utf8(start);
		std::replace(below.begin(), below.end(), L'/', L'\\');
		if (!below.empty()) // else the root, above which is nothing
			below += L'\\';
		std::string out;
		for (const std::wstring &f : folders)
			out += shown(f) + ": " +
			       (f.compare(0, below.size(), below) == 0 ? "1" : "0") +
			       "\n";
		return out;
	}
};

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

// kovrin's path for a run whose paths are UTF-8.
static std::string utf8_program()
{
	return to_utf8(widen(kovrin_program(), CP_ACP));
}

// Makes tree (UTF-8, "/" between names) on box's drive and runs kovrin
// there with "probe mark" in start, for at most limit seconds.
static run_result mark_tree(const sandbox &box,
			    const std::vector<std::string> &tree,
			    const char *start, int limit)
{
	run_result failed;
	failed.status = -1000;
	if (!box.present()) {
		ADD_FAILURE() << "no sandbox drive " << box.shown(L"")
			      << " (cmake/wine-run.sh makes them)";
		return failed;
	}
	for (const std::string &p : tree) {
		if (!box.make(p)) {
			ADD_FAILURE() << "cannot make " << p;
			return failed;
		}
	}
	run_options opt;
	opt.utf8 = true;
	opt.time_limit = limit;
	std::string path = box.shown(L"") + start;
	std::replace(path.begin(), path.end(), '/', '\\');

	run_result r = run_program(utf8_program(), {"probe", "mark"}, path, opt);

	EXPECT_FALSE(r.timed_out) << "no end in " << limit << " s";
	return r;
}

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

// Bytes kovrin reads at a time of a folder's listing, where it looks up
// the identity of a folder it enters by its short name.
enum { LISTING_READ = 64 * 1024 };

// How many reads of LISTING_READ bytes the listing of dir takes to reach
// the entry name, 0 where it never does.
static int reads_to_reach(const std::wstring &dir, const std::wstring &name)
{
	// Long words keep the records aligned.
	std::vector<unsigned long long> records(LISTING_READ / sizeof(unsigned long long));
	FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
	size_t bytes = name.size() * sizeof(wchar_t);
	HANDLE h = CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY,
			       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
			       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
			       nullptr);
	int reads = 0, found = 0;

	if (h == INVALID_HANDLE_VALUE)
		return 0;
	while (found == 0 && GetFileInformationByHandleEx(h, step, records.data(),
							  LISTING_READ)) {
		const char *at = reinterpret_cast<const char *>(records.data());
		const FILE_ID_BOTH_DIR_INFO *e;

		step = FileIdBothDirectoryInfo;
		reads++;
		do {
			e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
			if (e->FileNameLength == bytes &&
			    memcmp(e->FileName, name.data(), bytes) == 0)
				found = reads;
			at += e->NextEntryOffset;
		} while (e->NextEntryOffset != 0);
	}
	CloseHandle(h);
	return found;
}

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
	for (const wchar_t *f : {L"", L"zzz.\\", L"zzz.\\in\\"}) {
		std::ifstream in(fs::path(root + f + L"visits"));
		std::string line;
		int n = 0;
		while (std::getline(in, line))
			n++;
		visits += to_utf8(f) + ": " + std::to_string(n) + "\n";
	}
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
		 "[/c][echo][ab c xy][p][q\\][r\\\\s][ef]\n"},
		{"echo \"\"\"\" \"\" \\\\\\\"z \"a\"\"\" b",
		 "[/c][echo][  \"z a][b]\n"},
	};
	for (const auto &l : lines) {
		SCOPED_TRACE(l.line);
		fixture fx;
		run_options opt;
		opt.env = {"COMSPEC=" + probe_program()};
		opt.line = l.line;

		run_result r = run_program(kovrin_program(), {}, fx.root.string(), opt);

		EXPECT_EQ(r.out, with_line_ends(l.shown));
		EXPECT_EQ(r.status, 0);
	}
}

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
		{0, L"k:\\e y\\kovrin.x echo", {"k:\\e", "y\\kovrin.x", "echo"}, true,
		 L"k:\\e y\\kovrin.x.exe"},
		{0, L"k:\\e \"y\\kovrin.exe\" echo", {"k:\\e", "y\\kovrin.exe", "echo"}, true},
		{0, L"k:\\t\\kovrin.exe \\..\\kovrin.exe echo", {"k:\\t\\kovrin.exe", "\\..\\kovrin.exe", "echo"},
		 true, L"k:\\t\\kovrin.exe"},
		// cmd.exe ends a command's name at ";", "," and "=" too, where
		// the runtime does not: the command would begin inside the name.
		{0, L"k:\\t\\kovrin.exe;echo hi", {"k:\\t\\kovrin.exe;echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe,echo hi", {"k:\\t\\kovrin.exe,echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"k:\\t\\kovrin.exe=echo hi", {"k:\\t\\kovrin.exe=echo", "hi"}, false, L"k:\\t\\kovrin.exe"},
		{0, L"kovrin;echo", {"kovrin;echo"}, false},
		{0, L"k:\\a=b\\kovrin.exe", {"k:\\a=b\\kovrin.exe"}, false, L"k:\\a=b\\kovrin.exe"},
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
