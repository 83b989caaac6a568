/*
 * Starts programs through Win32 calls, captures their output and exit status, and makes, lists and
 * empties the folders the behaviour tests walk. Text comes in as UTF-8 or ANSI code page bytes,
 * passes through widen to UTF-16 for the wide calls, and goes back through narrow. run_program
 * carries each run from command line to exit code, with a second thread guarding the time limit.
 * The sandbox functions build on it: mark_tree makes a tree on a drive and runs the program there,
 * after which the sandbox methods turn the counted marks into text that can be compared.
 */
#include "harness.h"
#include "harness_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "layer.h"

std::wstring widen(const std::string &s, UINT codepage)
{
	// UTF-8 never needs more UTF-16 units than it has bytes (four bytes become two units), so the
	// size plus a terminator is enough room.
	std::wstring w(s.size() + 1, L'\0');
	int n = MultiByteToWideChar(codepage, 0, s.c_str(), -1, &w[0],
				    (int)w.size());
	// Passing -1 as the length makes the count include the terminator: "ab" gives n = 3 and a
	// string of 2. A failed call gives 0 and so an empty string.
	w.resize(n > 0 ? (size_t)n - 1 : 0);
	return w;
}

std::string narrow(const std::wstring &w, UINT codepage)
{
	// At most four bytes a unit, in UTF-8 and every ANSI code page.
	std::string s(w.size() * 4 + 1, '\0');
	int n = WideCharToMultiByte(codepage, 0, w.c_str(), -1, &s[0],
				    (int)s.size(), nullptr, nullptr);
	s.resize(n > 0 ? (size_t)n - 1 : 0);
	return s;
}

// Quotes one argument so that the C runtime's start-up splits it back
// into the same characters: backslashes count only before a double quote.
static void append_quoted(std::wstring *line, const std::wstring &arg)
{
	// An empty argument goes on to be quoted, since without the quotes it would vanish from the
	// line. A backslash alone asks for no quotes.
	if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
		*line += arg;
		return;
	}
	*line += L'"';
	size_t backslashes = 0;
	for (wchar_t c : arg) {
		// Backslashes are held back until the next character shows whether they must be doubled.
		// Before a double quote they are, with one more to escape the quote: one backslash and a
		// quote become three backslashes and a quote.
		if (c == L'\\') {
			backslashes++;
			continue;
		}
		if (c == L'"')
			line->append(backslashes * 2 + 1, L'\\');
		else
			line->append(backslashes, L'\\');
		backslashes = 0;
		*line += c;
	}
	// Backslashes at the end stand before the closing quote, so they are doubled too, or the last
	// would escape it.
	line->append(backslashes * 2, L'\\');
	*line += L'"';
}

// The environment block of the program: this one's, changed by env.
static std::wstring environment_block(const std::vector<std::string> &env,
				      UINT codepage)
{
	std::wstring block;
	wchar_t *all = GetEnvironmentStringsW();

	// The block is a run of terminated strings with an empty one at its end, so each step skips
	// one string and its terminator.
	for (const wchar_t *p = all; *p != L'\0'; p += wcslen(p) + 1) {
		std::wstring entry(p);
		bool replaced = false;
		for (const std::string &e : env) {
			std::wstring name = widen(e.substr(0, e.find('=')), codepage);
			// The "=" is part of the comparison, so that changing PATH leaves PATHEXT alone; case
			// is ignored, as Windows does for variable names.
			replaced |= _wcsnicmp(entry.c_str(), (name + L"=").c_str(),
					      name.size() + 1) == 0;
		}
		if (!replaced)
			block += entry + L'\0';
	}
	FreeEnvironmentStringsW(all);
	// Both kinds of change dropped the inherited entry above; only "NAME=value" puts one back,
	// which is how a bare name unsets.
	for (const std::string &e : env)
		if (e.find('=') != std::string::npos)
			block += widen(e, codepage) + L'\0';
	return block + L'\0';
}

// Shared by run_program and its watchdog thread. It lives on run_program's stack, so the thread
// must have ended before that function returns.
struct watch {
	HANDLE process;
	HANDLE job; // the program and every process it started
	DWORD limit_ms;
	bool timed_out;
};

// Ends the program and all it started when its time is up.  Ending the
// program alone would leave its command running, holding the output pipe
// open for as long as it likes.
static DWORD WINAPI watchdog(void *arg)
{
	watch *w = static_cast<watch *>(arg);

	// The wait also ends when the program does, and then the job is left alone and timed_out stays
	// false.
	if (WaitForSingleObject(w->process, w->limit_ms) == WAIT_TIMEOUT) {
		w->timed_out = true;
		// The exit code becomes 1, which a program can also return by itself, so timed_out is what
		// tells the two apart.
		TerminateJobObject(w->job, 1);
	}
	return 0;
}

run_result run_program(const std::string &program,
		       const std::vector<std::string> &args,
		       const std::string &cwd, const run_options &opt)
{
	run_result r;
	UINT codepage = opt.utf8 ? CP_UTF8 : CP_ACP;
	std::wstring exe = widen(program, codepage);
	std::wstring line;
	SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
	HANDLE rd, wr;

	// Only the command line differs here: the file that is started is exe in either case.
	if (!opt.whole_line.empty()) {
		line = widen(opt.whole_line, codepage);
	} else {
		append_quoted(&line, exe);
		for (const std::string &a : args) {
			line += L' ';
			append_quoted(&line, widen(a, codepage));
		}
		if (!opt.line.empty())
			line += L' ' + widen(opt.line, codepage);
	}
	if (!CreatePipe(&rd, &wr, &sa, 0)) {
		r.status = -1000;
		return r;
	}
	// Of the pipe's two ends the child is to inherit only the one it writes to.
	SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);

	STARTUPINFOW si = {};
	PROCESS_INFORMATION pi = {};
	si.cb = sizeof si;
	si.dwFlags = STARTF_USESTDHANDLES;
	si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	si.hStdOutput = wr;
	si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	std::wstring env = environment_block(opt.env, codepage);
	std::wstring dir = widen(cwd, codepage);
	// Started suspended, so that it is in the job before it can start
	// anything; what it starts is then in the job too.
	HANDLE job = CreateJobObjectW(nullptr, nullptr);
	// CreateProcessW may write into the command line, so it gets the string's own buffer. A null
	// environment hands on this process's unchanged.
	if (job == nullptr ||
	    !CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE,
			    CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
			    opt.env.empty() ? nullptr : &env[0], dir.c_str(),
			    &si, &pi)) {
		// Said where the output goes, so that a failed start shows why.
		r.out = "(not started: error " + std::to_string(GetLastError()) + ")";
		if (job != nullptr)
			CloseHandle(job);
		CloseHandle(rd);
		CloseHandle(wr);
		r.status = -1000;
		return r;
	}
	// While this process holds a writing end, ReadFile would never see the end of the output and
	// the loop below would hang.
	CloseHandle(wr);
	// The program is still suspended here, so when this fails it is ended before it has run any of
	// its own code.
	if (!AssignProcessToJobObject(job, pi.hProcess)) {
		TerminateProcess(pi.hProcess, 1);
		CloseHandle(pi.hProcess);
		CloseHandle(pi.hThread);
		CloseHandle(job);
		CloseHandle(rd);
		r.status = -1000;
		return r;
	}
	ResumeThread(pi.hThread);
	watch w = {pi.hProcess, job, (DWORD)opt.time_limit * 1000, false};
	HANDLE dog = opt.time_limit > 0
			     ? CreateThread(nullptr, 0, watchdog, &w, 0, nullptr)
			     : nullptr;
	char buf[4096];
	DWORD n;
	// Ends once the last writing end is closed, including those inherited by processes the program
	// started, so their output is collected too.
	while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0)
		r.out.append(buf, n);
	CloseHandle(rd);
	// A program can close its output before it ends; asking for the exit code then would give
	// STILL_ACTIVE.
	WaitForSingleObject(pi.hProcess, INFINITE);
	// The thread uses w and the process and job handles, so it is waited for before timed_out is
	// read and the handles are closed.
	if (dog != nullptr) {
		WaitForSingleObject(dog, INFINITE);
		CloseHandle(dog);
	}
	r.timed_out = w.timed_out;
	DWORD code = 0;
	GetExitCodeProcess(pi.hProcess, &code);
	r.status = (int)code;
	CloseHandle(pi.hProcess);
	CloseHandle(pi.hThread);
	CloseHandle(job);
	return r;
}

std::string self_folder()
{
	char buf[MAX_PATH];
	DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
	std::string path(buf, n);

	return path.substr(0, path.find_last_of("\\/"));
}

void prepend_to_path(const std::string &folder)
{
	const char *old = getenv("PATH");
	std::string path = folder + ";" + (old ? old : "");

	// The C runtime keeps its own copy of the environment, which getenv reads above. Were only the
	// system's changed, a second call would start from the old PATH and lose the first folder.
	SetEnvironmentVariableA("PATH", path.c_str());
	_putenv_s("PATH", path.c_str());
}

bool target_is_windows()
{
	return true;
}

int reported_status(int status)
{
	// Windows keeps all 32 bits of an exit code, so -1 comes back as -1 through the cast in
	// run_program.
	return status;
}

char path_separator()
{
	return '\\';
}

const char *line_end()
{
	return "\r\n";
}

std::string native_name(const std::string &utf8)
{
	return narrow(widen(utf8, CP_UTF8), CP_ACP);
}

bool code_page_holds(const std::string &utf8)
{
	std::wstring w = widen(utf8, CP_UTF8);

	// A round trip: a character the code page lacks comes back as "?" or a lookalike, and the
	// comparison fails.
	return widen(native_name(utf8), CP_ACP) == w;
}

bool make_folder(const std::string &parent, const std::string &utf8)
{
	// The two halves are in different encodings, so each is widened by its own code page before
	// they are joined.
	std::wstring path = widen(parent, CP_ACP) + L"\\" + widen(utf8, CP_UTF8);

	return CreateDirectoryW(path.c_str(), nullptr) != 0;
}

std::vector<std::string> listed_folders(const std::string &dir)
{
	std::vector<std::string> out;
	WIN32_FIND_DATAA found;
	HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &found);

	if (h == INVALID_HANDLE_VALUE)
		return out;
	do {
		std::string name = found.cFileName;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
		    name != "." && name != "..")
			out.push_back(name);
	} while (FindNextFileA(h, &found));
	FindClose(h);
	return out;
}

// Windows enters a folder through a handle that lets others read and
// write it: one that shares nothing keeps it out.
kept_out::kept_out(const std::string &folder) : path(folder)
{
	// The share mode 0 is what keeps others out; FILE_FLAG_BACKUP_SEMANTICS is needed to open a
	// folder at all.
	HANDLE h = CreateFileW(widen(folder, CP_ACP).c_str(), GENERIC_READ, 0,
			       nullptr, OPEN_EXISTING,
			       FILE_FLAG_BACKUP_SEMANTICS, nullptr);

	if (h != INVALID_HANDLE_VALUE)
		handle = h;
}

kept_out::~kept_out()
{
	if (handle != nullptr)
		CloseHandle(handle);
}

unsigned ansi_code_page()
{
	return GetACP();
}

std::string utf8_from_shift_jis(const std::string &bytes)
{
	enum { CP_SHIFT_JIS = 932 };
	// This call only checks: MB_ERR_INVALID_CHARS makes it fail on bytes that do not convert,
	// which widen would let pass.
	int n = MultiByteToWideChar(CP_SHIFT_JIS, MB_ERR_INVALID_CHARS,
				    bytes.c_str(), -1, nullptr, 0);

	if (n <= 0)
		return "";
	return narrow(widen(bytes, CP_SHIFT_JIS), CP_UTF8);
}

std::string shift_jis_from_utf8(const std::string &utf8)
{
	enum { CP_SHIFT_JIS = 932 };
	std::wstring w(utf8.size() + 1, L'\0');
	int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(),
					-1, &w[0], (int)w.size());
	// No character takes more bytes in Shift_JIS than in UTF-8.
	std::string s(utf8.size() + 1, '\0');
	BOOL lacking = FALSE;
	// Best fit is switched off, so a character missing from code page 932 sets lacking instead of
	// turning into a similar one, and the result is empty.
	int n = units > 0 ? WideCharToMultiByte(CP_SHIFT_JIS, WC_NO_BEST_FIT_CHARS,
						w.c_str(), -1, &s[0], (int)s.size(),
						nullptr, &lacking)
			  : 0;

	if (n <= 0 || lacking)
		return "";
	s.resize((size_t)n - 1);
	return s;
}

std::wstring from_utf8(const std::string &utf8)
{
	return widen(utf8, CP_UTF8);
}

std::string to_utf8(const std::wstring &w)
{
	return narrow(w, CP_UTF8);
}

std::string utf8_path(const std::string &native)
{
	return to_utf8(widen(native, CP_ACP));
}

std::string utf8_program()
{
	return utf8_path(kovrin_program());
}

bool row_applies(unsigned code_page)
{
	unsigned acp = ansi_code_page();

	// With code page 932 active, rows for 0, 932 and NOT_UTF8 apply; with UTF-8 active, NOT_UTF8
	// rows drop out.
	return code_page == 0 || code_page == acp ||
	       (code_page == NOT_UTF8 && acp != CP_UTF8);
}

void empty_folder(const std::wstring &dir)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW((dir + L"*").c_str(), &found);

	if (h == INVALID_HANDLE_VALUE)
		return;
	do {
		std::wstring name = found.cFileName;
		std::wstring path = dir + name;
		// Entering "." would recurse into the same folder without end. The continue still goes
		// through FindNextFileW in the loop's condition.
		if (name == L"." || name == L"..")
			continue;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
			// RemoveDirectoryW takes only an empty folder, so the contents go first.
			empty_folder(path + L"\\");
			RemoveDirectoryW(path.c_str());
		} else {
			DeleteFileW(path.c_str());
		}
	} while (FindNextFileW(h, &found));
	FindClose(h);
}

// The interpreter's switches as the probe shows them, the one place the
// cases spell them.
static const char INTERPRETER_SWITCHES[] = "[/c]";

std::string interpreter_ran(const std::string &words)
{
	return INTERPRETER_SWITCHES + words + "\n";
}

int visits_in(const std::wstring &dir)
{
	std::ifstream in(std::filesystem::path(dir + L"visits"));
	std::string line;
	int n = 0;

	// A folder without the file counts as 0, since the first getline already fails.
	while (std::getline(in, line))
		n++;
	return n;
}

// The folders below dir (a "\\?\" path, so that Windows keeps every name
// as it is), dir itself first, as paths relative to top in UTF-8.
static void scan(const std::wstring &top, const std::wstring &rel,
		 std::vector<std::wstring> *out)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW((top + rel + L"*").c_str(), &found);

	// Added before the handle is checked, so a folder that cannot be listed still appears in the
	// result.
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

sandbox::sandbox(char drive)
	: top(std::wstring(L"\\\\?\\") + (wchar_t)drive + L":\\")
{
	// Where the drive does not exist the listing fails and this does nothing; present() tells the
	// caller.
	empty_folder(top);
}

sandbox::~sandbox()
{
	empty_folder(top);
}

bool sandbox::present() const
{
	DWORD a = GetFileAttributesW(top.c_str());
	// INVALID_FILE_ATTRIBUTES has every bit set, so the folder bit alone would make a missing
	// drive look present.
	return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string sandbox::shown(const std::wstring &rel) const
{
	// Drops the four characters of the "\\?\" prefix.
	return to_utf8(top.substr(4) + rel);
}

bool sandbox::make(const std::string &path) const
{
	std::wstring w = from_utf8(path), sofar = top;
	size_t from = 0;
	for (size_t at; from <= w.size(); from = at + 1) {
		at = w.find(L'/', from);
		if (at == std::wstring::npos)
			at = w.size();
		sofar += w.substr(from, at - from);
		// A folder that is already there is accepted, so paths may share parents: "a/b" after
		// "a/c" finds "a" made and adds only "b".
		if (!CreateDirectoryW(sofar.c_str(), nullptr) &&
		    GetLastError() != ERROR_ALREADY_EXISTS)
			return false;
		sofar += L'\\';
	}
	return true;
}

std::vector<std::wstring> sandbox::folders() const
{
	std::vector<std::wstring> out;
	scan(top, L"", &out);
	// The order of a listing depends on the file system; sorting makes the result the same
	// everywhere.
	std::sort(out.begin(), out.end());
	return out;
}

std::string sandbox::visits(const std::vector<std::wstring> &folders) const
{
	std::string out;
	for (const std::wstring &f : folders)
		out += shown(f) + ": " + std::to_string(marks(f)) + "\n";
	return out;
}

int sandbox::marks(const std::wstring &f) const
{
	return visits_in(top + f);
}

std::string sandbox::once_below(const std::vector<std::wstring> &folders,
				const std::string &start) const
{
	std::wstring below = from_utf8(start);
	std::replace(below.begin(), below.end(), L'/', L'\\');
	// The closing separator keeps whole names apart: start "a" covers "a\" and "a\b\" but not
	// "ab\". An empty start matches every folder.
	if (!below.empty()) // else the root, above which is nothing
		below += L'\\';
	std::string out;
	for (const std::wstring &f : folders)
		out += shown(f) + ": " +
		       (f.compare(0, below.size(), below) == 0 ? "1" : "0") + "\n";
	return out;
}

run_result mark_tree(const sandbox &box, const std::vector<std::string> &tree,
		     const char *start, int limit)
{
	run_result failed;
	failed.status = -1000;
	if (!box.present()) {
		// ADD_FAILURE records the failure without leaving the function, which a fatal assertion
		// could not do in one that returns a value.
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

int reads_to_reach(const std::wstring &dir, const std::wstring &name)
{
	HANDLE h = open_folder(dir.c_str(), FILE_LIST_DIRECTORY);
	listed_record record;
	int reads = 0, found = 0;

	if (h == INVALID_HANDLE_VALUE)
		return 0;
	// A result of 0 asks for another read, a positive one means the name was reached, and a
	// negative one ends the search with 0. The second argument is true for the first read only.
	while (found == 0) {
		found = listing_read(h, reads == 0, name.c_str(), &record);
		reads++;
	}
	CloseHandle(h);
	return found > 0 ? reads : 0;
}

bool on_host(const std::wstring &dir, const std::string &script)
{
	static const char FILE_NAME[] = "host-script";
	std::filesystem::path file = std::filesystem::path(dir) / FILE_NAME;

	// Binary: the host's shell reads no carriage return.
	std::ofstream(file, std::ios::binary) << script << "\n";
	// The temporary stream is closed at the end of its statement, so the script is written out
	// before the probe opens it by its name relative to dir.
	run_result r = run_program(probe_program(), {"host", FILE_NAME},
				   narrow(dir, CP_ACP));
	std::error_code ec;
	std::filesystem::remove(file, ec);
	return r.status == 0;
}

std::vector<std::wstring> folders_in(const std::wstring &dir)
{
	std::vector<std::wstring> out;
	WIN32_FIND_DATAW found;
	// The separator is added here, so dir comes without one, unlike in empty_folder and scan.
	HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);

	if (h == INVALID_HANDLE_VALUE)
		return out;
	do {
		std::wstring name = found.cFileName;
		if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
		    name != L"." && name != L"..")
			out.push_back(name);
	} while (FindNextFileW(h, &found));
	FindClose(h);
	return out;
}
