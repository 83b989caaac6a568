// kovrin: runs one command line in the working directory and in every
// directory below it.

#include <cstdio>
#include <cstring>

#include "platform.h"
#include "version.h"
#include "walk.h"

// Shift_JIS bytes.  Usage: "実行したい場所に移動して kovrin <実行するコマンド...>\n"
// (change to where it should run and type kovrin and the command).
#define MSG_BANNER "kovrin %s  %s\n"
#define MSG_USAGE                                                     \
	"\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x8f\xea\x8f\x8a\x82\xc9" \
	"\x88\xda\x93\xae\x82\xb5\x82\xc4 kovrin <"                        \
	"\x8e\xc0\x8d\x73\x82\xb7\x82\xe9\x83\x52\x83\x7d\x83\x93\x83\x68" \
	"...>\n"
// "コマンドラインが長すぎます\n": the command line is too long.
#define MSG_TOO_LONG                                                  \
	"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xaa" \
	"\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\n"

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

	if (argc < 2) {
		printf(MSG_BANNER, KOVRIN_VERSION, KOVRIN_COPYRIGHT);
		printf(MSG_USAGE);
		return 0;
	}

	strcpy(start, ".");
	if (join_arguments(argc, argv, cmdline, sizeof cmdline) != 0) {
		printf(MSG_TOO_LONG);
		return -1;
	}
	return walk_tree(start, cmdline);
}
