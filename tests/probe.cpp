// kovrin_probe: a command for the tests to run in every directory, with
// the same output on every platform and whatever the interpreter.
//
// How it was started is found once, before anything else:
//
//   probe VERB ARG...     as a command: the verb does its work, as the
//                         table VERBS says; no verb, or one not in the
//                         table, does what "pwd" does
//   probe /c LINE...      as the interpreter COMSPEC names, as kovrin starts
//                         it, after any other switches of the interpreter's:
//                         a line of one verb that an interpreter may run
//                         ("mark") runs it; any other line is shown, each
//                         argument in brackets, the switches and "/c"
//                         first; with KOVRIN_PROBE_RAW=1, on Windows, the
//                         command line after its first " /c " is shown in
//                         brackets as it came, in UTF-8
//   KOVRIN_PROBE_ARGV=1   whatever the command line: every argument, the
//                         program name first, in brackets, which shows
//                         where the runtime ended the program name and
//                         split the rest
//
// Paths and names are the bytes the system's narrow calls give, so that a
// Japanese name prints as kovrin sees it.

#include <sys/stat.h>

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <dirent.h>
#include <fcntl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Each argument of argv from first on in brackets, and a line end.
static int print_bracketed(int argc, char **argv, int first)
{
	for (int i = first; i < argc; i++)
		printf("[%s]", argv[i]);
	printf("\n");
	return 0;
}

static void print_cwd()
{
	char buf[4096];

	printf("%s\n", getcwd(buf, sizeof buf) != nullptr ? buf : "(getcwd failed)");
	fflush(stdout);
}

// The verbs.  Each is given its own name as argv[0] and its arguments
// after it.

static int do_pwd(int, char **)
{
	print_cwd();
	return 0;
}

static int do_args(int argc, char **argv)
{
	return print_bracketed(argc, argv, 1);
}

static int do_fail(int, char **)
{
	print_cwd();
	return 3;
}

static int do_swap(int, char **)
{
	std::error_code ec;

	print_cwd();
	if (fs::is_directory("gone")) {
		fs::remove("gone", ec);
		fs::create_directory("new", ec);
	}
	return ec ? 1 : 0;
}

static int do_relink_sib(int, char **)
{
	std::error_code ec;

	print_cwd();
	if (fs::exists("victim")) {
		std::ifstream in("victim");
		std::string name, target;
		std::getline(in, name);
		std::getline(in, target);
		if (rmdir(("../" + name).c_str()) != 0)
			return 1;
		fs::create_directory_symlink(target, "../" + name, ec);
	}
	return ec ? 1 : 0;
}

#ifndef _WIN32
// What "shake" draws from: splitmix64, so that a number and the count of
// the runs before give the same draw on every machine.
static unsigned long long mixed(unsigned long long x)
{
	x += 0x9e3779b97f4a7c15ull;
	x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
	x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
	return x ^ (x >> 31);
}

// The folders below top and top itself, links not followed, sorted by
// their paths below top, so that a draw picks the same one wherever the
// tree lies.
static std::vector<fs::path> folders_of(const fs::path &top, bool with_top)
{
	std::vector<fs::path> out;
	std::error_code ec;

	if (with_top && fs::is_directory(fs::symlink_status(top, ec)))
		out.push_back(top);
	for (auto it = fs::recursive_directory_iterator(top, ec);
	     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
		if (it->is_directory(ec) && !it->is_symlink(ec))
			out.push_back(it->path());
	std::sort(out.begin(), out.end());
	return out;
}

static bool is_below(const fs::path &p, const fs::path &top)
{
	std::string a = p.string(), b = top.string();

	return a == b || a.rfind(b + "/", 0) == 0;
}

// Changes the tree as a careless command would: makes, removes, renames,
// moves (within the tree, out of it, back in), swaps and links folders,
// takes rights away, renames the folder above the start, moves the start
// and leaves a link at its old path.  Which, where and what come from the
// draw number and the count of runs before, so that a number gives the
// same walk again.  Logs each run ("ran ID PATH", the working directory's
// device and inode and its physical path), what it did ("did ..."), each
// folder made or moved there ("new PATH", its path now) and each new path
// of the start ("top PATH"), for the test to check; prints nothing.
static int do_shake(int argc, char **argv)
{
	// Runs after which the tree is left alone, so that a walk ends.
	static const int CHANGES = 24;
	struct stat here;
	std::error_code ec;
	std::string line;
	int runs = 0;

	if (argc != 5)
		return 2;
	const fs::path log = argv[2], out = argv[4];
	fs::path top = argv[3];
	for (std::ifstream in(log); std::getline(in, line);) {
		runs += line.rfind("ran ", 0) == 0;
		if (line.rfind("top ", 0) == 0)
			top = line.substr(4);
	}
	std::ofstream to(log, std::ios::app);
	if (stat(".", &here) != 0)
		return 1;
	to << "ran " << here.st_dev << ":" << here.st_ino << " "
	   << fs::current_path(ec).string() << "\n";
	if (runs >= CHANGES)
		return 0;

	unsigned long long r = mixed(strtoull(argv[1], nullptr, 10) * 1000003 +
				     (unsigned long long)runs);
	auto pick = [&r](size_t n) {
		r = mixed(r);
		return (size_t)(r % n);
	};
	std::vector<fs::path> in_tree = folders_of(top, true);
	std::vector<fs::path> below = folders_of(top, false);
	std::vector<fs::path> outside = folders_of(out, false);
	std::string tag = std::to_string(runs);
	// The start, or the folder above it, moved: the start is where it
	// went, and was made anew nowhere.
	auto moved_start = [&](const fs::path &from, const fs::path &into) {
		to << "did mv " << from.string() << " " << into.string() << "\n";
		fs::rename(from, into, ec);
		if (ec)
			return false;
		if (top != from)
			top = into / top.lexically_relative(from);
		else
			top = into;
		to << "top " << top.string() << "\n";
		return true;
	};
	// A folder moved; the start itself where nothing else is left to
	// pick.
	auto moved = [&](const fs::path &from, const fs::path &into) {
		if (from == top) {
			moved_start(from, into);
			return;
		}
		to << "did mv " << from.string() << " " << into.string() << "\n";
		fs::rename(from, into, ec);
		if (!ec)
			to << "new " << into.string() << "\n";
	};
	if (in_tree.empty())
		return 0;
	const fs::path any = in_tree[pick(in_tree.size())];
	const fs::path one = below.empty() ? any : below[pick(below.size())];
	const fs::path other = in_tree[pick(in_tree.size())];

	switch (pick(13)) {
	case 0: // nothing
		break;
	case 1:
		to << "did mkdir " << (any / ("n" + tag)).string() << "\n";
		fs::create_directory(any / ("n" + tag), ec);
		if (!ec)
			to << "new " << (any / ("n" + tag)).string() << "\n";
		break;
	case 2: { // the start too, now and then
		const fs::path gone = pick(8) == 0 ? top : one;
		to << "did rm -rf " << gone.string() << "\n";
		fs::remove_all(gone, ec);
		break;
	}
	case 3:
		moved(one, one.parent_path() / ("r" + tag));
		break;
	case 4:
		if (!is_below(other, one))
			moved(one, other / ("m" + tag));
		break;
	case 5:
		if (pick(8) == 0)
			moved_start(top, out / ("o" + tag));
		else
			moved(one, out / ("o" + tag));
		break;
	case 6:
		if (!outside.empty())
			moved(outside[pick(outside.size())], any / ("i" + tag));
		break;
	case 7: { // a link in a folder's place, the folder kept outside
		static const char *const targets[] = {".", "..", "self", "nothing"};
		fs::path link = one;
		fs::path target;
		switch (pick(6)) {
		case 0:
			target = other;
			break;
		case 1:
			target = out / ("o" + tag);
			break;
		default:
			target = targets[pick(4)];
			if (target == "self")
				target = one.filename();
		}
		moved(one, out / ("o" + tag));
		to << "did ln -s " << target.string() << " " << link.string()
		   << "\n";
		fs::create_directory_symlink(target, link, ec);
		break;
	}
	case 8: { // two folders swap places
		fs::path swap = out / ("s" + tag);
		if (one == other || is_below(one, other) || is_below(other, one))
			break;
		moved(one, swap);
		moved(other, one);
		moved(swap, other);
		break;
	}
	case 9: // a file in a folder's place
		to << "did rm -rf " << one.string() << " and a file there\n";
		fs::remove_all(one, ec);
		std::ofstream(one).put('x');
		break;
	case 10: { // rights taken away: to search, to list, both
		static const fs::perms modes[] = {
			fs::perms::owner_read | fs::perms::owner_write,
			fs::perms::owner_write | fs::perms::owner_exec,
			fs::perms::none};
		const fs::path &locked = pick(4) == 0 ? top.parent_path() : any;
		fs::perms mode = modes[pick(3)];
		to << "did chmod " << std::oct << (unsigned)mode << std::dec << " "
		   << locked.string() << "\n";
		fs::permissions(locked, mode, ec);
		break;
	}
	case 11: // the folder above the start renamed
		if (top.parent_path().parent_path() != log.parent_path())
			break;
		moved_start(top.parent_path(), top.parent_path().parent_path() /
							("p" + tag));
		break;
	case 12: { // the start moved out, a link left at its old path
		const fs::path old = top, into = out / ("o" + tag);
		if (!moved_start(old, into))
			break;
		const fs::path target = pick(2) == 0 ? into : other;
		to << "did ln -s " << target.string() << " " << old.string() << "\n";
		fs::create_directory_symlink(target, old, ec);
		break;
	}
	}
	return 0;
}

#endif

static int do_mark(int, char **)
{
	std::ofstream("visits", std::ios::app) << "x\n";
	return 0;
}

static int do_touch(int argc, char **argv)
{
	print_cwd();
	if (argc > 1) {
		std::ofstream(argv[1]).put('x');
		std::this_thread::sleep_for(std::chrono::seconds(30));
	}
	return 0;
}

// Waits, at most 30 s, until something else has removed the folder its
// argument names, which no Windows call can do while a program stands in
// it.
static int do_wait_gone(int argc, char **argv)
{
	std::error_code ec;

	if (argc < 2)
		return 1;
	for (int i = 0; fs::exists(argv[1], ec); i++) {
		if (i == 300)
			return 1;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return ec ? 1 : 0;
}

// The descriptors open in this process, asked of each number below its
// limit, which needs no /proc: fcntl fails only on one that is not open.
// A limit past FDS_SCANNED is scanned that far, beyond what any test opens.
static int do_fds(int, char **)
{
#ifndef _WIN32
	enum { FDS_SCANNED = 4096 };
	struct rlimit lim;
	int top = FDS_SCANNED;

	if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < FDS_SCANNED)
		top = (int)lim.rlim_cur;
	for (int fd = 0; fd < top; fd++)
		if (fcntl(fd, F_GETFD) != -1)
			printf("[%d]", fd);
#endif
	printf("\n");
	return 0;
}

#ifdef _WIN32
// The runtime's split of the wide command line.  mingw-w64 declares it
// for its own start-up only.
extern "C" int __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***env,
			      int glob, int *startup);

static std::string utf8(const wchar_t *w)
{
	int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr,
				    nullptr);
	std::string s(n > 0 ? (size_t)n : 1, '\0');

	n = WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
	s.resize(n > 0 ? (size_t)n - 1 : 0);
	return s;
}

// The arguments as they were typed, whatever the ANSI code page holds:
// the wide argv, not the ANSI one.
static int do_wargv(int, char **)
{
	int argc = 0, startup = 0;
	wchar_t **argv = nullptr, **env = nullptr;

	if (__wgetmainargs(&argc, &argv, &env, 0, &startup) != 0 ||
	    argv == nullptr)
		return 1;
	for (int i = 2; i < argc; i++)
		printf("[%s]", utf8(argv[i]).c_str());
	printf("\n");
	return 0;
}

// Runs the script file, where it is, with the host's /bin/sh in the
// working directory: under Wine a Windows program may start a host
// program, which makes what no Windows call can, a FIFO, a link to a
// device, folders whose names differ only in case.  The file is read by
// the host, its names in UTF-8 whatever the code page, and its name is
// ASCII.  Wine gives no handle to wait on for a host program, so the
// script's status comes back in a file beside it, FILE.done, which the
// probe waits for (at most HOST_WAIT_MS), reads and removes.
static int do_host(int argc, char **argv)
{
	enum { HOST_WAIT_MS = 30000, HOST_POLL_MS = 10 };
	typedef wchar_t *(__cdecl *dos_name_of)(const char *);
	STARTUPINFOW si = {};
	PROCESS_INFORMATION pi = {};

	if (argc < 2 || !fs::exists(argv[1]))
		return 0;
	dos_name_of dos_name = reinterpret_cast<dos_name_of>(reinterpret_cast<void *>(
		GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_dos_file_name")));
	if (dos_name == nullptr) {
		printf("(not under Wine)\n");
		return 1;
	}
	wchar_t *sh = dos_name("/bin/sh");
	if (sh == nullptr)
		return 1;
	std::string file = argv[1], done = file + ".done";
	std::string script = "sh " + file + "; echo $? >" + done + ".new && mv " +
			     done + ".new " + done;
	std::wstring line = L"sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
	si.cb = sizeof si;
	fs::remove(done);
	bool started = CreateProcessW(sh, &line[0], nullptr, nullptr, FALSE, 0,
				      nullptr, nullptr, &si, &pi) != 0;
	HeapFree(GetProcessHeap(), 0, sh);
	if (!started)
		return 1;
	CloseHandle(pi.hProcess);
	CloseHandle(pi.hThread);
	for (int waited = 0; !fs::exists(done); waited += HOST_POLL_MS) {
		if (waited >= HOST_WAIT_MS)
			return 1;
		Sleep(HOST_POLL_MS);
	}
	int status = 1;
	std::ifstream(done) >> status;
	fs::remove(done);
	return status;
}

// The next number of a linear congruential generator: the multiplier and
// increment of the C standard's sample rand().
static unsigned next_number(unsigned *state)
{
	*state = *state * 1103515245u + 12345u;
	return *state >> 8;
}

static std::wstring wide_ansi(const char *s)
{
	wchar_t w[MAX_PATH];

	return MultiByteToWideChar(CP_ACP, 0, s, -1, w, MAX_PATH) > 0 ? w : L"";
}

// The file index of the folder path, 0 where it cannot be read.
static unsigned long long index_of(const std::wstring &path)
{
	BY_HANDLE_FILE_INFORMATION info;
	HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
			       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
			       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
			       nullptr);
	bool ok;

	if (h == INVALID_HANDLE_VALUE)
		return 0;
	ok = GetFileInformationByHandle(h, &info) != 0;
	CloseHandle(h);
	return ok ? (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow
		  : 0;
}

static std::vector<std::wstring> subfolders(const std::wstring &dir)
{
	std::vector<std::wstring> out;
	WIN32_FIND_DATAW found;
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

// Logs "new INDEX" for dir and every folder below it: folders that a
// command made or moved, which the walk may meet again.
static void log_new(std::ofstream &log, const std::wstring &dir)
{
	log << "new " << index_of(dir) << "\n";
	for (const std::wstring &sub : subfolders(dir))
		log_new(log, dir + L"\\" + sub);
}

static void remove_tree(const std::wstring &dir)
{
	WIN32_FIND_DATAW found;
	HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);

	if (h != INVALID_HANDLE_VALUE) {
		do {
			std::wstring name = found.cFileName, path = dir + L"\\" + name;
			if (name == L"." || name == L"..")
				continue;
			if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
				remove_tree(path);
			else
				DeleteFileW(path.c_str());
		} while (FindNextFileW(h, &found));
		FindClose(h);
	}
	RemoveDirectoryW(dir.c_str());
}

// One run of the random command: logs "run INDEX PATH" for the working
// directory in BASE\log, then makes, removes, renames or moves up to two
// folders here, beside it or out to BASE\out, each at random from the
// draw and the number of runs before it, so that a draw walks the same
// way each time.
static int do_shake(int argc, char **argv)
{
	enum { MOST_ACTIONS = 2, NAMES = 1000 };
	if (argc < 3)
		return 1;
	std::wstring base = wide_ansi(argv[2]);
	fs::path log_path = fs::path(base) / "log";
	unsigned runs = 0;
	{
		std::ifstream in(log_path);
		for (std::string line; std::getline(in, line);)
			runs += line.compare(0, 4, "run ") == 0;
	}
	unsigned state = (unsigned)strtoul(argv[1], nullptr, 10) * 7919u + runs;
	wchar_t cwd[MAX_PATH];
	if (GetCurrentDirectoryW(MAX_PATH, cwd) == 0)
		return 1;
	std::ofstream log(log_path, std::ios::app);
	log << "run " << index_of(L".") << " " << utf8(cwd) << "\n";
	std::vector<std::wstring> places = {L"."};
	for (const std::wstring &s : subfolders(L".."))
		places.push_back(L"..\\" + s);
	unsigned actions = next_number(&state) % (MOST_ACTIONS + 1);
	for (unsigned a = 0; a < actions; a++) {
		const std::wstring &place = places[next_number(&state) % places.size()];
		std::vector<std::wstring> in = subfolders(place);
		unsigned what = next_number(&state) % 5;
		std::wstring name = std::to_wstring(next_number(&state) % NAMES);
		if (what == 0) {
			std::wstring made = place + L"\\n" + name;
			if (CreateDirectoryW(made.c_str(), nullptr))
				log_new(log, made);
			continue;
		}
		if (in.empty())
			continue;
		std::wstring child = place + L"\\" + in[next_number(&state) % in.size()];
		const std::wstring &other = places[next_number(&state) % places.size()];
		std::wstring to = what == 2   ? place + L"\\r" + name
				  : what == 3 ? other + L"\\m" + name
					      : base + L"\\out\\o" + name;
		if (what == 1)
			remove_tree(child);
		else if (MoveFileExW(child.c_str(), to.c_str(), 0) && what != 4)
			log_new(log, to);
	}
	return 0;
}

// What an interpreter was handed after "/c", blanks and quotes as they
// stand: split again, the line would no longer show them.
static int print_raw_line()
{
	const wchar_t *at = wcsstr(GetCommandLineW(), L" /c ");

	if (at == nullptr) {
		printf("(no /c)\n");
		return 1;
	}
	printf("[%s]\n", utf8(at + 4).c_str());
	return 0;
}
#endif

static const struct verb {
	const char *name;
	int (*run)(int argc, char **argv);
	bool interpreter; // an interpreter start runs it as a line alone
	const char *what;
} VERBS[] = {
	{"pwd", do_pwd, false, "prints the working directory"},
	{"args", do_args, false, "prints each argument in brackets"},
	{"fail", do_fail, false, "prints the working directory, exits with 3"},
	{"swap", do_swap, false,
	 "prints the working directory; where a folder \"gone\" is, removes it "
	 "and makes \"new\""},
	{"relink-sib", do_relink_sib, false,
	 "prints the working directory; where a file \"victim\" is, puts a "
	 "link to the folder on its second line in place of the sibling "
	 "folder on its first"},
#ifndef _WIN32
	{"shake", do_shake, false,
	 "shake NUMBER LOG START OUT: logs the run and changes the tree below "
	 "START (and OUT, beside it) as the number draws; see do_shake"},
#endif
	{"mark", do_mark, true,
	 "adds a line to the file \"visits\" here and prints nothing: the "
	 "tree itself shows where it ran"},
	{"touch", do_touch, false,
	 "prints the working directory, makes the file its argument names and "
	 "waits to be interrupted (at most 30 s)"},
	{"wait-gone", do_wait_gone, false,
	 "waits until the folder its argument names is gone (at most 30 s) "
	 "and prints nothing"},
	{"fds", do_fds, false,
	 "prints the numbers of its open descriptors in brackets, in order; "
	 "POSIX only"},
#ifdef _WIN32
	{"host", do_host, false,
	 "where the file its argument names is, runs it with the host's "
	 "/bin/sh in the working directory and exits with its status; under "
	 "Wine only"},
	{"shake", do_shake, false,
	 "logs its run in the log of the folder its second argument names, "
	 "then makes, removes, renames or moves folders at random from its "
	 "first, the draw (see do_shake)"},
	{"wargv", do_wargv, false,
	 "prints each argument after \"wargv\" in brackets in UTF-8, as the C "
	 "runtime splits the wide command line"},
#endif
};

static const verb *find_verb(const char *name)
{
	for (const verb &v : VERBS)
		if (strcmp(v.name, name) == 0)
			return &v;
	return nullptr;
}

static bool set_to_one(const char *variable)
{
	const char *value = getenv(variable);

	return value != nullptr && strcmp(value, "1") == 0;
}

// An interpreter's switch: "/" and one letter.
static bool is_switch(const char *arg)
{
	return arg[0] == '/' && arg[1] != '\0' && arg[2] == '\0';
}

// Where the line of an interpreter start begins: after the switches that
// end with "/c"; 0 for a start as a command.
static int line_start(int argc, char **argv)
{
	for (int i = 1; i < argc && is_switch(argv[i]); i++)
		if (strcmp(argv[i], "/c") == 0)
			return i + 1;
	return 0;
}

int main(int argc, char **argv)
{
	if (set_to_one("KOVRIN_PROBE_ARGV"))
		return print_bracketed(argc, argv, 0);

	int line = line_start(argc, argv);
	if (line > 0) {
#ifdef _WIN32
		if (set_to_one("KOVRIN_PROBE_RAW"))
			return print_raw_line();
#endif
		const verb *v = argc - line == 1 ? find_verb(argv[line]) : nullptr;
		if (v != nullptr && v->interpreter)
			return v->run(argc - line, argv + line);
		return print_bracketed(argc, argv, 1);
	}
	const verb *v = argc > 1 ? find_verb(argv[1]) : nullptr;
	if (v == nullptr)
		return do_pwd(0, nullptr);
	return v->run(argc - 1, argv + 1);
}
