// What the files of the POSIX layer share: what an error number says of
// a folder, how a folder is held, and what the listing's readers share.
#ifndef KOVRIN_POSIX_LAYER_H
#define KOVRIN_POSIX_LAYER_H

#include <cerrno>

#include "messages.h"
#include "platform.h"

// Whether err says that the user may not read a folder, as a mode or a
// policy (EPERM on some systems) keeps the user out.
inline bool lacks_rights(int err)
{
	return err == EACCES || err == EPERM;
}

// Whether err says that the folder is no more: removed (ENOENT), or
// removed on the server of a network file system (ESTALE).
inline bool is_gone(int err)
{
	return err == ENOENT || err == ESTALE;
}

// Opens the folder name names in the folder at (a hold, or AT_FDCWD) as a
// hold, never following a link and never inherited by a command, and
// sets *readable where the listing can be read through it.  Returns the
// descriptor, or -1 with errno.  The listing's reader provides it: which
// hold will do depends on how the listing is read.
int hold_open(int at, const char *name, bool *readable);

// Whether the entry named name of the listed folder at (its hold, or
// AT_FDCWD), of the type the listing gave it, is a folder the walk may
// enter.
bool is_listed_folder(int at, const char *name, unsigned char type);

// Puts the listing's name in entry, and whether it is reachable.
void take_name(list_entry *entry, const char *name);

// The encoding kovrin's lines are written in, as the locale the
// environment names says.
text_encoding locale_encoding();

#endif
