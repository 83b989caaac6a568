// The tree walk: one level per directory on the way down.

#include <cstring>

#include "messages.h"
#include "platform.h"
#include "walk.h"

// One folder on the way down, as a level of the walk holds it: how it is
// reached from the folder above, and what the walk keeps of it once it is
// in.  Each level's is on its own stack frame.
struct level {
	const char *name;         // the name it is entered by
	const list_entry *listed; // the listing's entry, null for the start
	const mark_chain *up;     // the folders above, null for the start
	char path[PATH_BUFFER];   // its full path: read once for the start,
				  // made from the path above for the rest
	folder_mark mark;         // the way back to it, and its identity
	mark_chain chain;         // mark, name and path, linked to up
};

static bool is_dot_or_dotdot(const char *name)
{
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Puts in lv->path the path of the folder above, one separator (none after
// a root) and the name.  Returns 0, or -1 where that does not fit, as a
// path read would not.
static int make_path(level *lv)
{
	const char *above = lv->up->path;
	size_t n = strlen(above), m = strlen(lv->name);
	bool root = path_is_root(above);

	if (n + (root ? 0 : 1) + m >= sizeof lv->path)
		return -1;
	memcpy(lv->path, above, n);
	if (!root)
		lv->path[n++] = DIR_SEPARATOR;
	memcpy(lv->path + n, lv->name, m + 1);
	return 0;
}

// What entering a level came to besides -1, stopped and reported.
enum { IN = 0, PASSED = 1 };

// Enters the start: by its name, its path read before as the one the walk
// stands in, and marked.
static int enter_start(level *lv)
{
	if (cwd_change(lv->name) != 0) {
		say(LINE_CHDIR, lv->name);
		return -1;
	}
	if (cwd_mark(&lv->mark) != 0) {
		say(LINE_LIST_BROKEN, nullptr);
		return -1;
	}
	return IN;
}

// Enters a listed folder from the folder above, marks it and makes its
// path.  PASSED where there is nothing of the tree to walk there.
static int enter_listed(level *lv)
{
	switch (cwd_enter(lv->listed, lv->up, &lv->mark)) {
	case ENTERED:
		break;
	case ENTRY_GONE:
		// Nothing of the tree is there since it was listed (removed,
		// or something the layer does not walk as a folder put in its
		// place): no folder is left out, so the status stays.
		return PASSED;
	case ENTER_NO_MARK:
		// Without a mark the walk could not come back surely, and
		// what it would list below is short of the same resources.
		say(LINE_LIST_BROKEN, nullptr);
		return -1;
	case ENTER_FAILED:
		say(LINE_CHDIR, lv->name);
		return -1;
	}
	if (make_path(lv) != 0) {
		say(LINE_GETCWD, nullptr);
		cwd_release(&lv->mark);
		return -1;
	}
	return IN;
}

// Enters lv's folder and proves it the folder meant.  Returns IN, PASSED
// (with nothing held) or -1.
static int enter(level *lv)
{
	int in = lv->listed == nullptr ? enter_start(lv) : enter_listed(lv);

	if (in != IN)
		return in;
	switch (cwd_proves(lv->path)) {
	case PATH_PROVEN:
		break;
	case PATH_UNREAD:
		say(LINE_GETCWD, nullptr);
		cwd_release(&lv->mark);
		return -1;
	case PATH_ELSEWHERE:
		say(LINE_CHDIR, lv->name);
		cwd_release(&lv->mark);
		return -1;
	}
	// Being walked already, further up: the way down would go round
	// through it again until the path no longer fits.
	if (mark_on_chain(&lv->mark, lv->up)) {
		cwd_release(&lv->mark);
		return PASSED;
	}
	lv->chain = {&lv->mark, lv->name, lv->path, lv->up};
	return IN;
}

static int visit(level *lv, const char *cmdline);

// Walks the folder entry lists in the folder of here, the working
// directory, and comes back here.
// NOLINTNEXTLINE(misc-no-recursion): a level a folder, to the path limit
static int walk_entry(const level *here, const list_entry *entry,
		      const char *cmdline)
{
	level below = {};

	below.name = entry->name;
	below.listed = entry;
	below.up = &here->chain;
	if (visit(&below, cmdline) != 0)
		return -1;
	// The command may have moved or removed what the path names, or put
	// another folder in its place: only the marked folder will do.
	if (cwd_return(&here->mark, here->path) != 0) {
		say(LINE_CHDIR, here->path);
		return -1;
	}
	return 0;
}

// What an entry of a listing came to besides -1, stopped and reported.
enum { NEXT = 0, LEVEL_OVER = 1 };

// Walks the folder entry lists in lv's folder, the working directory, if
// it is one to walk.  LEVEL_OVER where what is left of the listing is no
// part of the tree.
// NOLINTNEXTLINE(misc-no-recursion): a level a folder, to the path limit
static int walk_listed(const level *lv, const list_entry *entry,
		       const char *cmdline)
{
	// Asked before the dots: a name that only shows like "." or ".."
	// is a folder all the same.
	if (!entry->is_folder ||
	    (entry->reachable && is_dot_or_dotdot(entry->name)))
		return NEXT;
	switch (chain_in_place(&lv->chain)) {
	case IN_PLACE:
		break;
	case MOVED_AWAY:
		// A command moved this folder or one above it out of the
		// tree, or removed it: the level above goes on.
		return LEVEL_OVER;
	case NOT_PROVEN:
		// Nothing runs where the tree cannot be proven to be; the
		// line names the folder whose place is unknown.
		say(LINE_CHDIR, lv->path);
		return -1;
	}
	if (!entry->reachable) {
		say(LINE_CHDIR, entry->name);
		return -1;
	}
	return walk_entry(lv, entry, cmdline);
}

// Lists the working directory, the folder of lv, and walks each subfolder.
// Listed only now, after the command ran here, so that what the command
// made or removed here is what gets walked.
// NOLINTNEXTLINE(misc-no-recursion): a level a folder, to the path limit
static int walk_listing(const level *lv, const char *cmdline)
{
	list_entry entry = {};
	list_handle list; // list_open sets what it needs
	list_step step = list_open(&lv->mark, &list, &entry);

	for (; step == STEP_ENTRY; step = list_next(&list, &entry)) {
		int status = walk_listed(lv, &entry, cmdline);

		if (status == LEVEL_OVER)
			break;
		if (status != NEXT) {
			// The walk is over; stay where the failure happened
			// and say nothing more.
			list_close(&list);
			return -1;
		}
	}
	list_close(&list);
	if (step == STEP_BROKEN) {
		// The rest of this folder would be passed over unseen.
		say(LINE_LIST_BROKEN, nullptr);
		return -1;
	}
	return 0;
}

// Enters lv's folder, runs the command there and walks each subfolder.
// Returns -1 where the walk stopped, which it has reported, else 0: the
// folder was walked, or it is no folder of the tree to walk.  The working
// directory is then the folder, or still the one above; the way back
// serves both.  Recursive by design, one level per directory on the way
// down, the depth bounded by the path limit, the loops by the chain.
// NOLINTNEXTLINE(misc-no-recursion): a level a folder, to the path limit
static int visit(level *lv, const char *cmdline)
{
	int status = enter(lv);

	if (status != IN)
		return status == PASSED ? 0 : -1;
	// A command that failed is the command's business; an interpreter
	// that never started means the command ran nowhere from here on.
	if (run_command(cmdline) != 0) {
		say(LINE_NO_SHELL, nullptr);
		status = -1;
	} else {
		status = walk_listing(lv, cmdline);
	}
	cwd_release(&lv->mark);
	return status;
}

// What holds of the start holds below it too, so it is asked here once:
// where the interpreter cannot run in the start directory, it cannot run
// anywhere below it either, since paths below begin the same way.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): where, then what
int walk_tree(const char *dir, const char *cmdline)
{
	level start = {};

	start.name = dir;
	if (cwd_read(start.path, sizeof start.path) != 0) {
		say(LINE_GETCWD, nullptr);
		return -1;
	}
	if (!path_runs_commands(start.path)) {
		say(LINE_UNC, nullptr);
		return -1;
	}
	return visit(&start, cmdline);
}
