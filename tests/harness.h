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
};

struct run_options {
	// Run as uid/gid 65534 when the tests run as root, so that access
	// modes keep the program out as they keep out a user.
	bool unprivileged = false;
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

// The platform's separator in full paths, and what its text streams write
// for a line feed.
char path_separator();
const char *line_end();

#endif
