// kovrin: runs one command line in the working directory and in every
// directory below it.

#include <cstring>

#include "messages.h"
#include "platform.h"
#include "walk.h"

// Joins argv[1..argc-1] into line, each argument followed by one blank,
// bytes unchanged.  Returns -1, leaving line unfinished, when the result
// and its terminator would not fit in size bytes.
static int join_arguments(int argc, char **argv, char *line, size_t size)
{
	size_t used = 0;
	int i;

	for (i = 1; i < argc; i++) {
		size_t len = strlen(argv[i]);

		// Room is left for this argument, its blank and the zero.
		if (len >= size - used - 1)
			return -1;
		memcpy(line + used, argv[i], len);
		used += len;
		line[used++] = ' ';
	}
	line[used] = '\0';
	return 0;
}

// A lone --help or --version, or the platform's own switch, asks for the
// usage; with anything beside it, it is part of the command.
static bool asks_for_help(int argc, char **argv)
{
	return argc == 2 && (strcmp(argv[1], "--help") == 0 ||
			     strcmp(argv[1], "--version") == 0 ||
			     strcmp(argv[1], HELP_SWITCH) == 0);
}

// Writes the banner and, unless only the version was asked for, the usage.
// A usage that could not be written is no success: 0 only when every line
// went out whole.
static int show_usage(bool version_only)
{
	int status = say(LINE_BANNER, nullptr);

	if (!version_only && say(LINE_USAGE, nullptr) != 0)
		status = -1;
	return status;
}

int main(int argc, char **argv)
{
	char cmdline[PATH_BUFFER];
	char start[PATH_BUFFER];

	signals_take();
	// First of all: a look-alike in place of what was typed would run
	// another command, and a command line whose arguments the start-up
	// lost must not be answered with the usage.
	if (!arguments_are_exact(argc, argv)) {
		say(LINE_BAD_CHAR, nullptr);
		return -1;
	}
	if (argc < 2)
		return show_usage(false);
	if (asks_for_help(argc, argv))
		return show_usage(strcmp(argv[1], "--version") == 0);

	strcpy(start, START_DIR);
	if (join_arguments(argc, argv, cmdline, sizeof cmdline) != 0) {
		say(LINE_TOO_LONG, nullptr);
		return -1;
	}
	return walk_tree(start, cmdline);
}
