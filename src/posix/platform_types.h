// What the POSIX layer keeps of a folder: a descriptor to go back by, and
// the identity of the folder it holds; and of a listing, what it is read
// through.  A name in a listing is the folder's own bytes and needs
// nothing beside it.
#ifndef KOVRIN_PLATFORM_TYPES_H
#define KOVRIN_PLATFORM_TYPES_H

#include <sys/types.h>

// A folder on the way down, held from the moment the walk enters it until
// its walk is over, never inherited by a command; fd -1 for none.  While
// it is held, no other folder can have its device and inode; known is
// false without a hold.  readable: the hold can be read for the folder's
// listing, where the listing is read through it and the user may read
// the folder.
struct folder_mark {
	int fd;
	bool readable;
	bool known;
	dev_t dev;
	ino_t ino;
};

// Nothing but its name identifies a listed folder here.
struct entry_identity {};

#if KOVRIN_LIST_BY_HOLD
// Bytes of records a listing reads at a time, in the walk's frame of the
// level it lists: room for one record of the longest name (19 bytes
// before a name of 255 and its terminator, 280 once aligned) several
// times over, and for some 60 of short names, so that a folder of a few
// entries is read in one call and its end in one more; and small enough
// that a level's stack stays a few kilobytes, some 130 levels deep at
// the path limit.
enum { LIST_ROOM = 2048 };

// A folder's listing read through its hold: the records last read, and
// the bytes of them given so far.
struct list_handle {
	int fd;   // the hold, -1 where it cannot be read
	int next; // where the next record begins in room
	int end;  // the bytes of room the last read filled
	alignas(8) char room[LIST_ROOM];
};
#else
// A folder's listing opened apart, null for none, and the hold its
// entries are looked up by.
// cppcheck-suppress ctuOneDefinitionRuleViolation ; a build has one of the two
struct list_handle {
	void *dir;
	int at;
};
#endif

#endif
