// The tree walk: one level per directory on the way down.

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "platform.h"
#include "walk.h"

// Error lines: the call that failed, then "でエラー" (ended in an error)
// with its line feed.
#define MSG_GETCWD "_getcwd()%s"
#define MSG_CHDIR "_chdir(\"%s\")%s"

// The listing pattern; on Windows it matches every name, dotted or not.
static const char ALL_NAMES[] = "*.*";

static bool is_dot_or_dotdot(const char *name)
{
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Recursive by design, one level per directory on the way down, the depth
// bounded by the path limit; the argument order is the interface of the walk.
int walk_tree(const char *dir, const char *cmdline) // NOLINT(misc-no-recursion,bugprone-easily-swappable-parameters)
{
	char saved[PATH_BUFFER];   // where we came from; we go back there
	char entered[PATH_BUFFER]; // read only to prove the path fits
	list_entry entry;
	list_handle list;

	if (cwd_read(saved, sizeof saved) != 0) {
		printf(MSG_GETCWD, text(TEXT_FAILED));
		return -1;
	}
	// Where the interpreter cannot run in the start directory, it cannot
	// run anywhere below it either: paths below begin the same way.
	if (strcmp(dir, START_DIR) == 0 && !path_runs_commands(saved)) {
		printf(MSG_TEXT, text(TEXT_UNC));
		return -1;
	}
	if (cwd_change(dir) != 0) {
		printf(MSG_CHDIR, dir, text(TEXT_FAILED));
		return -1;
	}
	if (cwd_read(entered, sizeof entered) != 0) {
		printf(MSG_GETCWD, text(TEXT_FAILED));
		return -1;
	}

	run_command(cmdline);

	// Listed only now, so that what the command made or removed here
	// is what gets walked.
	list = list_open(ALL_NAMES, &entry);
	if (list != nullptr) {
		do {
			if ((entry.attributes & ENTRY_DIRECTORY) == 0 ||
			    is_dot_or_dotdot(entry.name))
				continue;
			int status = walk_tree(entry.name, cmdline);
			if (status != 0) {
				// The walk is over; stay where the failure
				// happened and say nothing more.
				list_close(list);
				return status;
			}
		} while (list_next(list, &entry) == 0);
		list_close(list);
	}

	if (cwd_change(saved) != 0) {
		printf(MSG_CHDIR, saved, text(TEXT_FAILED));
		return -1;
	}
	return 0;
}
