// What the POSIX layer keeps of a folder: a descriptor to go back by.  A
// name in a listing is the folder's own bytes and needs nothing beside it.
#ifndef KOVRIN_PLATFORM_TYPES_H
#define KOVRIN_PLATFORM_TYPES_H

// The folder a level came from, held while the level is below it, never
// inherited by a command; -1 for none.
struct folder_mark {
	int fd;
};

// Nothing but its name identifies a listed folder here.
struct entry_identity {};

#endif
