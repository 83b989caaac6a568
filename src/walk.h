#ifndef KOVRIN_WALK_H
#define KOVRIN_WALK_H

// Runs cmdline in the working directory and then in every directory below
// it, depth first, each directory before its subdirectories.  Returns 0
// when the whole tree was walked, -1 at the first failure, which it has
// reported on standard output.
int walk_tree(const char *cmdline);

#endif
