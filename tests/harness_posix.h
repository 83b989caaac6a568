// Test support that only POSIX systems have.
#ifndef KOVRIN_TESTS_HARNESS_POSIX_H
#define KOVRIN_TESTS_HARNESS_POSIX_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"

// Starts program as run_program does, with standard input on in_fd,
// output on out_fd and error on err_fd (each inherited where -1), and
// returns its process, for a case that acts on it while it runs.
pid_t start_program(const std::string &program,
		    const std::vector<std::string> &args,
		    const std::string &cwd, const run_options &opt, int in_fd,
		    int out_fd, int err_fd);

// Waits for the process pid, started with opt, to end, and puts how it
// ended in *r.
void finish_program(pid_t pid, const run_options &opt, run_result *r);

// Starts program in a process group of its own, waits until the file ready
// exists, sends sig to the whole group, as a terminal does on Ctrl-C, and
// waits for the program to end.
run_result run_and_interrupt(const std::string &program,
			     const std::vector<std::string> &args,
			     const std::string &cwd, const std::string &ready,
			     int sig);

#endif
