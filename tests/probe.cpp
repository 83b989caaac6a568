// kovrin_probe: a command for the tests to run in every directory, with
// the same output on every platform and whatever the interpreter.
//
//   probe pwd            prints the working directory
//   probe args A...      prints each argument in brackets
//   probe fail           prints the working directory, exits with 3
//   probe swap           prints the working directory; where a folder
//                        "gone" is, removes it and makes "new"
//   probe unlink-sib     prints the working directory; where a file
//                        "victim" is, removes the sibling folder it names
//   probe relink-sib     prints the working directory; where a file
//                        "victim" is, puts a link to the folder on its
//                        second line in place of the sibling folder on
//                        its first
//   probe mark           adds a line to the file "visits" here and prints
//                        nothing: the tree itself shows where it ran
//   probe touch NAME     prints the working directory, makes file NAME
//                        and waits to be interrupted (at most 30 s)
//   probe fds            prints the numbers of its open descriptors in
//                        brackets, in order; POSIX only
//   probe /c LINE...     prints each argument in brackets, "/c" first:
//                        how an interpreter named by COMSPEC is called;
//                        but "probe /c mark" marks, as "probe mark"; and
//                        with KOVRIN_PROBE_RAW=1, on Windows, prints in
//                        brackets the command line after its first " /c "
//                        as it came, in UTF-8
//   probe wargv A...     prints each argument after "wargv" in brackets
//                        in UTF-8, as the C runtime splits the wide
//                        command line; Windows only
//
// With KOVRIN_PROBE_ARGV=1, whatever the command line, it prints every
// argument, the program name first, in brackets: where the runtime ended
// the program name and split the rest.
//
// Paths and names are the bytes the system's narrow calls give, so that a
// Japanese name prints as kovrin sees it.

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// The descriptors open in this process, but the one that lists them.
static void print_fds()
{
#ifndef _WIN32
	DIR *d = opendir("/proc/self/fd");
	std::vector<int> fds;

	if (d == nullptr) {
		printf("(no /proc/self/fd)\n");
		return;
	}
	for (const dirent *e; (e = readdir(d)) != nullptr;)
		if (e->d_name[0] != '.' && atoi(e->d_name) != dirfd(d))
			fds.push_back(atoi(e->d_name));
	closedir(d);
	std::sort(fds.begin(), fds.end());
	for (int fd : fds)
		printf("[%d]", fd);
#endif
	printf("\n");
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
static int print_wide_args()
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

static void print_cwd()
{
	char buf[4096];

	printf("%s\n", getcwd(buf, sizeof buf) != nullptr ? buf : "(getcwd failed)");
	fflush(stdout);
}

int main(int argc, char **argv)
{
	std::string verb = argc > 1 ? argv[1] : "";
	std::error_code ec;

	const char *whole = getenv("KOVRIN_PROBE_ARGV");
	if (whole != nullptr && strcmp(whole, "1") == 0) {
		for (int i = 0; i < argc; i++)
			printf("[%s]", argv[i]);
		printf("\n");
		return 0;
	}
#ifdef _WIN32
	const char *raw = getenv("KOVRIN_PROBE_RAW");
	if (verb == "/c" && raw != nullptr && strcmp(raw, "1") == 0)
		return print_raw_line();
	if (verb == "wargv")
		return print_wide_args();
#endif
	if (verb == "/c" && argc == 3 && std::string(argv[2]) == "mark")
		verb = "mark";

	if (verb == "args" || verb == "/c") {
		for (int i = verb == "args" ? 2 : 1; i < argc; i++)
			printf("[%s]", argv[i]);
		printf("\n");
		return 0;
	}
	if (verb == "fds") {
		print_fds();
		return 0;
	}
	if (verb == "mark") {
		std::ofstream("visits", std::ios::app) << "x\n";
		return 0;
	}
	print_cwd();
	if (verb == "fail")
		return 3;
	if (verb == "swap" && fs::is_directory("gone")) {
		fs::remove("gone", ec);
		fs::create_directory("new", ec);
	}
	if (verb == "unlink-sib" && fs::exists("victim")) {
		// The whole file but its last line feed: a name may hold one.
		std::ifstream in("victim", std::ios::binary);
		std::string name((std::istreambuf_iterator<char>(in)),
				 std::istreambuf_iterator<char>());
		if (!name.empty() && name.back() == '\n')
			name.pop_back();
		if (rmdir(("../" + name).c_str()) != 0)
			return 1;
	}
	if (verb == "relink-sib" && fs::exists("victim")) {
		std::ifstream in("victim");
		std::string name, target;
		std::getline(in, name);
		std::getline(in, target);
		if (rmdir(("../" + name).c_str()) != 0)
			return 1;
		fs::create_directory_symlink(target, "../" + name, ec);
	}
	if (verb == "touch" && argc > 2) {
		std::ofstream(argv[2]).put('x');
		std::this_thread::sleep_for(std::chrono::seconds(30));
	}
	return ec ? 1 : 0;
}
