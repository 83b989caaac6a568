// The Windows layer's command interpreter.

#include <cstdlib>

#include "platform.h"

void run_command(const char *cmdline)
{
	// Running the user's command line is what kovrin is for.
	system(cmdline); // NOLINT(cert-env33-c)
}
