// What the behaviour tests need from the system to start kovrin and watch
// it: one source file per platform, like the program's own layer.
#ifndef KOVRIN_TESTS_HARNESS_H
#define KOVRIN_TESTS_HARNESS_H

#include <string>
#include <vector>

struct run_result {
	int status = 0;      // exit status as the platform reports it
	int signal = 0;      // the signal that ended it, POSIX only
	std::string out;     // every byte written to standard output
	std::string err;     // and to standard error, where capture_err
	bool timed_out = false; // ended by the time limit
};

struct run_options {
	// Run as uid/gid 65534 when the tests run as root, so that access
	// modes keep the program out as they keep out a user.
	bool unprivileged = false;
	// Environment changes: "NAME=value" sets, a bare "NAME" unsets.  On
	// POSIX every run starts without LC_ALL, LC_CTYPE and LANG.
	std::vector<std::string> env;
	// Given to the program on standard input, which is then at its end;
	// POSIX only.
	std::string input;
	// The most processes the program's user may have, 0 for no limit;
	// POSIX only, and only with unprivileged.
	int process_limit = 0;
	// The program, the arguments and cwd are UTF-8 rather than the
	// platform's bytes, so that a name the ANSI code page lacks can be
	// given; Windows only (UTF-8 is what POSIX passes on anyway).
	bool utf8 = false;
	// Seconds after which the program is ended, 0 for no limit: on POSIX
	// by SIGALRM, which the program's own children do not get.
	int time_limit = 0;
	// The command line after the program's name as it stands, in place of
	// args quoted one by one; Windows only.
	std::string line;
	// The whole command line, the program's name included, as it stands,
	// in place of the program quoted, args and line; Windows only.
	std::string whole_line;
	// Signals the program starts ignoring, as a parent may leave them
	// (SIGCHLD, as some daemons and supervisors do; SIGINT, as a shell
	// does for a job in the background); every other starts at its
	// default, and none is held back.  POSIX only.
	std::vector<int> ignored;
	// A process group of its own, as a shell starts a job at a terminal,
	// which a Ctrl-C reaches whole; POSIX only.
	bool own_group = false;
	// Standard error on a pipe of its own, read into err, rather than the
	// test's; POSIX only.
	bool capture_err = false;
	// The most descriptors the program may have open, 0 for no limit;
	// it then starts with 0, 1 and 2 open and no other below the limit,
	// so that a case knows how many are left to it.  POSIX only.
	int descriptor_limit = 0;
	// Standard output a pipe whose reader is closed before the program
	// starts: every write fails, as on a full disk, or ends the program by
	// SIGPIPE where it takes that signal so, and nothing is read; POSIX
	// only.
	bool output_unread = false;
};

// Starts program with args (argv[1] on) in the folder cwd, with standard
// output on a pipe, and waits for it to end.
run_result run_program(const std::string &program,
		       const std::vector<std::string> &args,
		       const std::string &cwd, const run_options &opt = {});

// The folder of the running test program, where kovrin and the helpers lie.
std::string self_folder();

// Puts folder first on PATH for every program started from now on.
void prepend_to_path(const std::string &folder);

bool target_is_windows();

// The exit status that the platform reports for a program that returned
// status from main: -1 reads as 255 where statuses are eight bits wide.
int reported_status(int status);

// The bytes by which the platform's narrow calls know the name written in
// UTF-8: the same bytes on POSIX, the ANSI code page's on Windows, where a
// character that page lacks comes out as it comes out of a listing.
std::string native_name(const std::string &utf8);

// Whether the platform's narrow calls hold the name written in UTF-8
// exactly: always on POSIX, where the ANSI code page has it on Windows.
bool code_page_holds(const std::string &utf8);

// Makes the folder name (UTF-8) in the folder parent (native bytes), by the
// platform's own calls, so that any name can be made.
bool make_folder(const std::string &parent, const std::string &utf8);

// The folders in the folder dir (native bytes), by their native names, in
// the order the platform lists them, as kovrin tells folders from files.
std::vector<std::string> listed_folders(const std::string &dir);

// Keeps programs out of the folder path (native bytes) for as long as it
// lives, as a folder they may not enter: on POSIX by mode 000, which keeps
// out all but root, so that a run it must keep out is unprivileged; on
// Windows by holding the folder open and sharing it with no one, as a
// program that has it in use.
struct kept_out {
	explicit kept_out(const std::string &folder);
	~kept_out();
	kept_out(const kept_out &) = delete;
	kept_out &operator=(const kept_out &) = delete;

	std::string path;
	void *handle = nullptr; // the folder held open, on Windows
};

// The ANSI code page on Windows, 0 elsewhere.
unsigned ansi_code_page();

// Shift_JIS bytes (code page 932) read into UTF-8 by the system's own
// converter, iconv on POSIX and MultiByteToWideChar on Windows, so that
// the tests know a text's UTF-8 form from its bytes and not from a second
// copy; empty where the bytes do not convert whole.
std::string utf8_from_shift_jis(const std::string &bytes);

// UTF-8 text in Shift_JIS by the same converters, so that the tests write
// each Japanese text once, as it reads; empty where the text does not
// convert whole.
std::string shift_jis_from_utf8(const std::string &utf8);

// The platform's separator in full paths, and what its text streams write
// for a line feed.
char path_separator();
const char *line_end();

#endif
