// Test support that only POSIX systems have.
#ifndef KOVRIN_TESTS_HARNESS_POSIX_H
#define KOVRIN_TESTS_HARNESS_POSIX_H

#include <string>
#include <vector>

#include "harness.h"

// Starts program in a process group of its own, waits until the file ready
// exists, sends sig to the whole group, as a terminal does on Ctrl-C, and
// waits for the program to end.
run_result run_and_interrupt(const std::string &program,
			     const std::vector<std::string> &args,
			     const std::string &cwd, const std::string &ready,
			     int sig);

#endif
