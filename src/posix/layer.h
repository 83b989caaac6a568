// What the files of the POSIX layer share: what an error number says of
// a folder.
#ifndef KOVRIN_POSIX_LAYER_H
#define KOVRIN_POSIX_LAYER_H

#include <cerrno>

#include "messages.h"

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

// The encoding kovrin's lines are written in, as the locale the
// environment names says.
text_encoding locale_encoding();

#endif
