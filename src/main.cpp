// kovrin: runs one command line in the working directory and in every
// directory below it.

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "platform.h"
#include "version.h"
#include "walk.h"

#define MSG_BANNER "kovrin %s  %s\n"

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

int main(int argc, char **argv)
{
	char cmdline[PATH_BUFFER];
	char start[PATH_BUFFER];

	texts_use(console_encoding());
	if (argc < 2) {
		printf(MSG_BANNER, KOVRIN_VERSION, KOVRIN_COPYRIGHT);
		printf(MSG_TEXT, text(TEXT_USAGE));
		return 0;
	}

	strcpy(start, START_DIR);
	// A look-alike in place of what was typed would run another command.
	if (!arguments_are_exact(argc, argv)) {
		printf(MSG_TEXT, text(TEXT_BAD_CHAR));
		return -1;
	}
	if (join_arguments(argc, argv, cmdline, sizeof cmdline) != 0) {
		printf(MSG_TEXT, text(TEXT_TOO_LONG));
		return -1;
	}
	return walk_tree(start, cmdline);
}
