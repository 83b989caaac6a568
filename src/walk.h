#ifndef KOVRIN_WALK_H
#define KOVRIN_WALK_H

// The name the walk starts from: the working directory itself, entered
// as every folder is, so that a start the user may not enter says so.
#define START_DIR "."

// Runs cmdline in the directory dir (relative to the working directory)
// and then in every directory below it, depth first, each directory before
// its subdirectories.  Returns 0 when the whole tree was walked, -1 at the
// first failure, which it has reported on standard output.
int walk_tree(const char *dir, const char *cmdline);

#endif
