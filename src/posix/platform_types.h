// What the POSIX layer keeps of a folder: a descriptor to go back by, and
// the identity of the folder it holds.  A name in a listing is the
// folder's own bytes and needs nothing beside it.
#ifndef KOVRIN_PLATFORM_TYPES_H
#define KOVRIN_PLATFORM_TYPES_H

#include <sys/types.h>

// A folder on the way down, held from the moment the walk enters it until
// its walk is over, never inherited by a command; fd -1 for none.  While
// it is held, no other folder can have its device and inode; known is
// false without a hold.
struct folder_mark {
	int fd;
	bool known;
	dev_t dev;
	ino_t ino;
};

// Nothing but its name identifies a listed folder here.
struct entry_identity {};

#endif
