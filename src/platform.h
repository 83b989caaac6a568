// What kovrin asks of the operating system.  The walk: the working
// directory, the way back to a folder, a listing, and the command
// interpreter.  The front end: whether the arguments are what was typed,
// the switch that asks for help, and the output of a line.  Each platform
// has its own source files that provide them; the build picks which.
#ifndef KOVRIN_PLATFORM_H
#define KOVRIN_PLATFORM_H

#include "messages.h"

// Every path buffer and the command line hold this many bytes: the Windows
// path limit (MAX_PATH), that is 259 bytes of text and the terminating zero.
enum { PATH_BUFFER = 260 };

// The separator the platform writes between the names of a full path.
extern const char DIR_SEPARATOR;

// What each platform keeps of a folder beside its name (folder_mark,
// entry_identity): the build picks the header.
#include "platform_types.h"

// One entry of a directory listing: whether it is a folder the walk may
// enter, and the bare name by which the entry itself is reached.  Where no
// name reaches it, reachable is false and name only shows it: a name
// longer than name holds, shown cut to fit; on Windows, a name the ANSI
// code page cannot hold, or one Windows would read as a path or a device,
// with no short name that serves instead, shown as the code page would.
// identity is what the platform needs to prove that the name led to the
// entry itself, for cwd_is_listed.
struct list_entry {
	bool is_folder;
	bool reachable;
	entry_identity identity;
	char name[PATH_BUFFER];
};

// Reads the full path of the working directory into buf, which holds size
// bytes, in a form that names that directory and no other.  Returns 0, or
// -1 when the path and its terminator do not fit or the path cannot be
// read exactly.  On Windows it may change the working directory, to the
// same folder by another path: a path the ANSI code page cannot hold is
// read as its short form, and the working directory is set to that form,
// so that every path read below it begins the same way.  There a path
// longer than Windows keeps as a working directory (258 UTF-16 units) is
// too long as well, and a path that is neither a drive path nor UNC is no
// place for the interpreter and is not read at all.
int cwd_read(char *buf, int size);

// Whether the working directory, just entered by entry's name, is the very
// folder the listing gave: a name that is right but leads to another
// folder must not get the command.
bool cwd_is_listed(const list_entry *entry);

// Changes the working directory to path, relative or full.  Returns 0 or
// -1; on Windows -1 too, with nothing changed, where the full path would
// be longer than Windows keeps, as Windows itself refuses it.
int cwd_change(const char *path);

// What entering a listed folder came to.
enum enter_step {
	ENTERED,      // the working directory is that folder now
	ENTRY_GONE,   // it is no folder of the working directory any more
	ENTER_FAILED  // it is there, but the way in is barred
};

// Enters the folder that entry lists in the working directory, by entry's
// name, as cwd_change does.  Where that fails, ENTRY_GONE says that a
// command removed it, renamed it or put a file in its place since it was
// listed, so there is nothing of the tree to walk there; nothing has
// changed.  On POSIX that is entering failing with ENOENT, ENOTDIR or
// ESTALE (the folder removed on the server of a network file system).  On
// Windows, whose errors do not tell a missing name from one it reads as
// another, the working directory is listed again and the name looked for
// exactly, by the bytes the walk used, the short name where it used one:
// a folder by that name is still there.  Every other failure (no right to
// enter, a path over the limit, a name that is there but leads nowhere,
// a listing that cannot be read again) is ENTER_FAILED.
enter_step cwd_enter(const list_entry *entry);

// Whether the working directory is gone: removed, by a command run below
// it, while the walk stood in it or below.  Asked where its path could not
// be read.  Never on Windows, which keeps a folder that holds a working
// directory from being removed.
bool cwd_gone();

// Marks the working directory as the folder to come back to: on POSIX a
// descriptor held on it, and the identity of what it holds; on Windows the
// folder's identity.  Returns 0, or -1 when
// the mark cannot be had for want of resources (descriptors, memory):
// the walk could not then come back surely, nor list what lies below.
// Where the system has no mark to give (no hold without the right to
// read the folder; a file system without identities; a folder already
// gone), the way back is by the path alone, and that is no failure.
int cwd_mark(folder_mark *mark);

// Goes back to the folder of mark, whose full path was path when it was
// marked, and lets go of it.  On POSIX by the hold, so that a path that
// no longer leads there (a parent the user cannot search, a folder moved
// or removed) does not matter; on Windows, whose calls need a path, by
// path, and then proven the very folder marked: Windows keeps a folder
// that holds the working directory from being moved, but not a link or
// junction on the way to it.  Returns 0, or -1 when the way back fails
// or leads to another folder.
int cwd_return(folder_mark *mark, const char *path);

// Lets go of mark without going back: the walk has stopped.
void cwd_release(folder_mark *mark);

// The marks of the folders on the way down, each level's on its own stack
// frame, the nearest first, up null at the start: nothing but the marks
// the levels hold anyway.
struct mark_chain {
	const folder_mark *mark;
	const mark_chain *up;
};

// Whether the working directory is the folder of a mark on chain: a link,
// a junction or a mount that leads back up the way down, into a folder
// that is being walked already.  A mark holds the folder's identity: on
// POSIX the device and inode of its hold, on Windows the volume serial
// number and file index.  A mark without one, and a working directory
// without one (no hold; a file system that gives no index), match
// nothing: there only the path limit ends a loop.
bool cwd_on_chain(const mark_chain *chain);

// An open listing.
typedef void *list_handle;

// What a step of a listing came to.
enum list_step {
	STEP_ENTRY,  // the next entry was read
	STEP_END,    // there is no further entry
	STEP_BROKEN  // the listing failed before its end
};

// Opens a listing of every name in the working directory and reads its
// first entry into *entry.  STEP_ENTRY leaves *list open; STEP_END and
// STEP_BROKEN leave none open.  A folder the user may not list is passed
// over and one that is gone holds nothing: both are STEP_END, as is a
// listing that holds nothing.  Any other failure to open it (no
// descriptors or memory left, a disk or network that fails) is
// STEP_BROKEN, since the folder's subfolders would be passed over unseen.
list_step list_open(list_handle *list, list_entry *entry);

// Steps the listing to its next entry.
list_step list_next(list_handle list, list_entry *entry);

void list_close(list_handle list);

// Runs cmdline through the platform's command interpreter in the working
// directory and waits for it to end.  Returns 0 once the interpreter ran,
// whatever the command returned, which is not the walk's business; -1 when
// no interpreter could be started at all.
int run_command(const char *cmdline);

// Whether the full path is the root of its file system, after which no
// separator comes before a name.
bool path_is_root(const char *path);

// Whether argv[1] to argv[argc - 1] are the arguments as they were given.
// On Windows the start-up splits the ANSI form of the command line, which
// puts a look-alike in place of a character the code page lacks, even a
// quote or a blank that moves where the arguments begin; and a program
// name with a quote that the runtime and the shell that started kovrin
// can read as ending in different places leaves the arguments unknown.
bool arguments_are_exact(int argc, char **argv);

// Whether the interpreter can run commands in the directory whose full
// path is path.  On Windows it cannot on a UNC path: started there, it
// runs the command in the Windows directory instead.
bool path_runs_commands(const char *path);

// Writes line on standard output, with name (bytes as the system gave
// them; null for lines without one), in the encoding in which the user
// reads it where it lands.  Returns 0, or -1 when the line could not be
// written whole.
int say(line_id line, const char *name);

// What asks the program for its usage on this platform, besides --help.
extern const char HELP_SWITCH[];

#endif
