// What the files of the Windows layer share, and its decisions about names
// and command lines, open to its tests, which try them on names, volumes
// and command lines that no test machine has.
#ifndef KOVRIN_WIN32_LAYER_H
#define KOVRIN_WIN32_LAYER_H

#include <windows.h>

#include "platform.h"

// A folder's handle, its identity and its record in its parent's listing
// (identity.cpp), which the working directory's calls and the walk's
// listing both read.

// Opens a folder, relative or full, for its identity or its listing.
HANDLE open_folder(const wchar_t *path, DWORD access);

// The identity of what h has open, and whether it is a folder; h is
// closed.  False where it cannot be read (under Wine, a FIFO or a device
// opened as a folder) or the file system gives none.
bool identity_of(HANDLE h, folder_id *id, bool *is_folder);

// Bytes of a folder's listing read at a time, where an entry is looked up
// by its exact name: some hundreds of entries, the longest names included.
enum { LISTING_BUFFER = 64 * 1024 };

// What a folder's listing holds of one entry: a record that the system
// gives (FILE_ID_BOTH_DIR_INFO) as record_at reads it, for the walk's
// listing and for a look-up alike.  The names are not terminated and
// point into the records read.
struct listed_record {
	const wchar_t *name;
	size_t units;
	const wchar_t *short_name; // none where short_units is 0
	size_t short_units;
	DWORD attributes;
	unsigned long long index; // the file index, 0 where there is none
};

// Reads the record at at, among those one read of a listing gave, into
// *record.  Returns where the next one is, null after the last.
const char *record_at(const char *at, listed_record *record);

// One read of at most LISTING_BUFFER bytes of the listing of dir, the
// first from its start, looking for the entry whose name is exactly name,
// in case too: 1 where the read holds it, its record then in *found; 0
// where it does not; -1 where the listing has no more to read, or the
// read failed (GetLastError() tells which: ERROR_NO_MORE_FILES at the end).
int listing_read(HANDLE dir, bool first, const wchar_t *name,
		 listed_record *found);

// Whether the len UTF-16 units at wide convert to the ANSI code page, into
// buf of size bytes, and back to the same units.  Best-fit mappings and
// the default character both fail the way back.
bool round_trips(const wchar_t *wide, int len, char *buf, int size);

// Converts wide, terminator and all, into buf of size bytes when the ANSI
// code page holds it exactly.  Returns 0, or -1 when it does not or does
// not fit.
int ansi_exact(const wchar_t *wide, char *buf, int size);

// Whether Windows reaches the folder called name by that name.  It drops
// trailing dots and blanks from every name in a path, so a name that ends
// in one does not reach its folder.  A name with path syntax in it, as
// Wine and shares pass host names through, is split at "\" or "/", or
// taken for a stream, a wildcard or a redirection; and a device's name
// reaches the device.
bool reached_by_name(const wchar_t *name);

// The name as the code page shows it, into buf of PATH_BUFFER bytes, for
// an error line: "?" for what the page lacks, never a look-alike that
// would pass for another name.
void show_name(const wchar_t *name, char *buf);

// Fills entry's name and reachable from a listing's UTF-16 name and short
// name (empty where the volume keeps none): the name itself where the
// ANSI code page holds it exactly and Windows reaches it by it, else the
// short name, else unreachable, with the name as the code page shows it.
void entry_name(const wchar_t *name, const wchar_t *short_name,
		list_entry *entry);

// The longest path Windows takes, and the longest command line, in UTF-16
// units with the terminator: 32,767 units, the most a UNICODE_STRING
// counts.  The module's path may be that long, far over PATH_BUFFER.
enum { LONG_PATH = 32768 };

// Whether the program name at the start of line ends where every reader
// of the line ends it: the C runtime, cmd.exe, and the caller that found
// module (kovrin's full path, or null where it is unknown) from a working
// directory of its own; *end is then where the arguments begin.  A line
// that begins with a blank or a tab has an empty program name to the
// runtime, and the words after it are all arguments, among them whatever
// the caller wrote as the program's name: refused, since what runs would
// not be what the caller meant, whichever it meant.
bool clear_program_name(const wchar_t *line, const wchar_t **end,
			const wchar_t *module);

// Whether argc and argv[1] on, as the C runtime split them from the ANSI
// form of a command line, are the exact ANSI forms of the arguments that
// the line, in UTF-16, splits into by the runtime's own rules; and whether
// the program name ends where every reader of the line ends it.  module is
// the program's own full path, or null where it is unknown.
bool arguments_match(const wchar_t *line, const wchar_t *module, int argc,
		     char **argv);

// Whether path is a drive path ("C:\..."), and whether it is UNC
// ("\\server\share...", "\\?\UNC\server\share...").  Of the forms
// without a device prefix only these are fully qualified: Windows
// completes every other one from the working directory or the current
// drive.
bool is_drive_path(const wchar_t *path);
bool is_unc_path(const wchar_t *path);

// Runs cmdline through comspec with "/c", or where that cannot be started
// (or is empty) through fallback, and waits for it.  Returns 0 once one
// ran, -1 when neither could be started.
int run_through(const wchar_t *comspec, const wchar_t *fallback,
		const char *cmdline);

#endif
