// The POSIX layer's command line: the arguments as the caller gave them.

#include "platform.h"

// Arguments are bytes here, handed over as the caller gave them.
bool arguments_are_exact(int argc, char **argv)
{
	(void)argc;
	(void)argv;
	return true;
}

// --help is what asks here; no other switch does.
const char HELP_SWITCH[] = "--help";
