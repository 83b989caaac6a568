// What kovrin asks of the operating system.  The walk: the working
// directory, the folders on the way down, a listing, and the command
// interpreter.  The front end: whether the arguments are what was typed,
// the switch that asks for help, and the output of a line.  Each platform
// has its own source files that provide them; the build picks which.
// This file states what every platform promises; how each one keeps the
// promise is said in its own sources.
//
// The proof that the walk runs only in the tree: each folder it enters is
// the entry listed, still below the start.  Which calls carry it differs:
// on POSIX, cwd_enter (the entry itself, by the hold above) and
// chain_in_place (still below the start's hold); on Windows, where no
// folder that holds a working directory can move, cwd_enter (the entry
// by its listing's record), cwd_proves (the path entered) and cwd_return
// (the folder come back to).  The other calls of the walk answer as the
// contract says and prove nothing.
//
// How the calls answer: one that does something returns 0 when it is done
// and -1 when it is not; one that asks whether something holds returns a
// bool; one with more than two outcomes returns a named enum.  No call
// ends the process but for the user's interrupt: run_command, and where
// the platform takes signals, at any moment no command runs (signals_take).
#ifndef KOVRIN_PLATFORM_H
#define KOVRIN_PLATFORM_H

#include "messages.h"

// Every path buffer and the command line hold this many bytes: the Windows
// path limit (MAX_PATH), that is 259 bytes of text and the terminating zero.
enum { PATH_BUFFER = 260 };

// The separator the platform writes between the names of a full path.
extern const char DIR_SEPARATOR;

// What each platform keeps of a folder beside its name (folder_mark,
// entry_identity) and of a listing (list_handle): the build picks the
// header.
#include "platform_types.h"

// One entry of a directory listing: whether it is a folder the walk may
// enter, and the bare name by which the entry itself is reached.  Where no
// name reaches it (one longer than name holds, or one the system would
// read as another), reachable is false and name only shows it, cut to fit
// between whole characters of the encoding its line is written in where
// it is too long.  identity is what cwd_enter needs beside the name to
// prove that the name led to the entry itself.  is_folder and cwd_enter's
// ENTRY_GONE keep to one rule of what a folder is: what is in a listed
// folder's place that the listing would not call a folder (a link the
// platform does not walk, a file) is gone for cwd_enter.
struct list_entry {
	bool is_folder;
	bool reachable;
	entry_identity identity;
	char name[PATH_BUFFER];
};

// Reads the full path of the working directory into buf, which holds size
// bytes, in a form that names that directory and no other.  Returns 0, or
// -1 when the path and its terminator do not fit, the path cannot be read
// exactly, or it is no path the interpreter could be started in.  It may
// change the working directory to the same folder by another path, the one
// it read, so that every path below it begins the same way.
int cwd_read(char *buf, int size);

// Changes the working directory to path, relative or full.  Returns 0 or
// -1, with nothing changed, where it cannot be entered or its full path
// would be longer than the platform keeps for a working directory.
int cwd_change(const char *path);

// Marks the working directory as the folder to come back to, and reads its
// identity where the system has one.  Returns 0, or -1 when the mark cannot
// be had for want of resources (descriptors, memory): the walk could not
// then come back surely, nor list what lies below.  Where the system has
// no mark to give (no right to hold the folder, a file system without
// identities, a folder already gone), the way back is by the path alone,
// and that is no failure.
int cwd_mark(folder_mark *mark);

// A folder on the walk's way down, each level's on its own stack frame, the
// nearest first: its mark, the name it was entered by from the folder
// above (up, null for the start, whose name is the start's as given) and
// its full path.  Nothing but what the levels hold anyway.
struct mark_chain {
	const folder_mark *mark;
	const char *name;
	const char *path;
	const mark_chain *up;
};

// What entering a listed folder came to.
enum enter_step {
	ENTERED,      // the working directory is that folder now, marked
	ENTRY_GONE,   // no folder of that name is there to walk any more
	ENTER_FAILED, // it is there, but the way in is barred
	ENTER_NO_MARK // the mark could not be had for want of resources
};

// Enters the folder that entry lists in the folder of here, the working
// directory, by entry's name, and marks it in *mark as cwd_mark does.  It
// enters only what the platform walks as a folder: a link it does not walk
// (whatever it leads to, a loop of links included) that a command put in
// the folder's place since it was listed is ENTRY_GONE, as is a folder
// that a command removed, renamed or put a file in the place of; nothing
// has changed then.  Every other failure (no right to
// enter, a path over the limit, a name that is there but leads nowhere)
// is ENTER_FAILED, and ends the walk there.
enter_step cwd_enter(const list_entry *entry, const mark_chain *here,
		     folder_mark *mark);

// What proving the path of a folder just entered came to.
enum path_step {
	PATH_PROVEN,   // the working directory is the folder at path
	PATH_UNREAD,   // its path cannot be read, or is too long
	PATH_ELSEWHERE // the name led to another folder than the one listed
};

// Whether the working directory, just entered (the start, or a listed
// folder), is the folder at the full path path, as the walk made it from
// the path of the folder above and the name: a name that is right but
// leads to another folder must not get the command.
path_step cwd_proves(const char *path);

// Where the folders of a chain are now.
enum place_step {
	IN_PLACE,   // each is still below the start, where the walk left it
	MOVED_AWAY, // one is no longer there: what is left of the listing
		    // is no part of the tree, and the level ends quietly
	NOT_PROVEN  // a look-up the proof needs failed otherwise (refused,
		    // above all): the walk stops, naming the nearest
};

// Where chain's folders are, before the walk enters one more below them.
// Asked from the start folder itself, not its path: anyone may move or
// rename the start or a folder above it, or leave a link at its old path,
// and the folder is still the tree.  A folder below the start may have
// been moved out or swapped by a command, and what is left of its listing
// is then no part of the tree.  A folder with no identity cannot be
// proven elsewhere and counts as in place.
place_step chain_in_place(const mark_chain *chain);

// Whether mark, that of the working directory just entered, is that of a
// folder on chain: a mount, a junction or a link that leads back up the
// way down, into a folder that is being walked already.  A layer whose
// identities two folders may share can ask the system about the working
// directory.  A mark without an identity matches nothing, and there only
// the path limit ends a loop.
bool mark_on_chain(const folder_mark *mark, const mark_chain *chain);

// Goes back to the folder of mark, whose full path was path when it was
// marked, where the walk came from.  Returns 0 once the working directory
// is that very folder, -1 where it cannot be had or the way back leads to
// another folder.  The mark stays held.
int cwd_return(const folder_mark *mark, const char *path);

// Lets go of mark.
void cwd_release(folder_mark *mark);

// What the platform keeps of a listing (list_handle, platform_types.h):
// the walk keeps it in the frame of the level it lists, and nothing but
// these calls looks into it.

// What a step of a listing came to.
enum list_step {
	STEP_ENTRY,  // the next entry was read
	STEP_END,    // there is no further entry
	STEP_BROKEN  // the listing failed before its end
};

// Opens a listing of every name in the working directory, the folder that
// mark holds, and reads its first entry into *entry.  The platform may
// read the listing through mark, which stays held while the listing is
// open.  The listing's source calls the system by the calls' own names,
// which a test build renames by macro to make them fail as a system's
// may.  Whatever it comes to, list_close lets go of *list after it.  A
// folder the user may not list is passed over and one that is gone holds
// nothing: both are STEP_END, as is a listing that holds nothing.  Any
// other failure to open it (no descriptors or memory left, a disk or
// network that fails) is STEP_BROKEN, since the folder's subfolders would
// be passed over unseen.
list_step list_open(const folder_mark *mark, list_handle *list,
		    list_entry *entry);

// Steps the listing to its next entry.  A folder removed while it was
// being listed holds nothing more: STEP_END.
list_step list_next(list_handle *list, list_entry *entry);

// Lets go of what list_open left open, once for each list_open.
void list_close(list_handle *list);

// Sets, once and before anything else, how kovrin itself takes signals:
// the user's keys, a closed pipe on its output, its children's ends.  The
// commands start with them as kovrin was started, but SIGCHLD at its
// default.  From then on an interrupt that no running command takes ends
// the process at once: the user who stops a walk between two commands
// means it.  Where the platform has no signals, nothing.
void signals_take();

// Runs cmdline through the platform's command interpreter in the working
// directory and waits for it to end.  Returns 0 once the interpreter ran,
// whatever the command returned, which is not the walk's business; -1 when
// no interpreter could be started at all.  It may end the process: a
// command that the user's interrupt (Ctrl-C, or the quit key) ended means
// the user stopped the walk, so kovrin ends by the same signal.
int run_command(const char *cmdline);

// Whether the full path is the root of its file system, after which no
// separator comes before a name.
bool path_is_root(const char *path);

// Whether argv[1] to argv[argc - 1] are the arguments as they were given:
// a start-up that put a look-alike in place of a character, or moved where
// an argument begins or ends, would have kovrin run another command.
bool arguments_are_exact(int argc, char **argv);

// Whether the interpreter can run commands in the directory whose full
// path is path, and in every one below it: started where it cannot, it
// would run the command somewhere else instead.
bool path_runs_commands(const char *path);

// Writes line on standard output, with name (bytes as the system gave
// them; null for lines without one), in the encoding in which the user
// reads it where it lands.  Returns 0, or -1 when the line could not be
// written whole.
int say(line_id line, const char *name);

// The platform's own switch that asks for the usage as --help does ("/?"),
// or --help itself where there is no other.
extern const char HELP_SWITCH[];

#endif
