// The Windows layer's program name: where it ends in the command line,
// and whether every reader of the line (the C runtime, cmd.exe, the caller
// that found kovrin) ends it there.  Only then can the arguments after it
// be trusted.

#include <windows.h>

#include <cwchar>

#include "platform.h"
#include "layer.h"

// Where the program name ends, by the C runtime's rule: after the closing
// quote when it begins with one, else at the first blank or tab; no
// escapes count.  Null where readers of the line can disagree: a quoted
// name with anything but a blank, a tab or the end after its closing
// quote ("C:\e y"\kovrin.exe, as batch files write "%ProgramFiles%"\...),
// an unquoted one with a quote in it (C:\"e y"\kovrin.exe), which the
// shell that started kovrin read as one path and the runtime does not,
// and a quote that never closes, after which the runtime takes the rest
// of the line for the name and would drop every word typed after it.
static const wchar_t *after_program_name(const wchar_t *line)
{
	if (*line == L'"') {
		line = wcschr(line + 1, L'"');
		if (line == nullptr)
			return nullptr;
		line++;
		return *line == L'\0' || *line == L' ' || *line == L'\t' ? line
									  : nullptr;
	}
	for (; *line != L'\0' && *line != L' ' && *line != L'\t'; line++)
		if (*line == L'"')
			return nullptr;
	return line;
}

// Whether cmd.exe ends a command's name at c, as at a blank, and runs
// what follows as its arguments; the runtime goes on to the blank.
static bool ends_name_for_cmd(wchar_t c)
{
	return c == L';' || c == L',' || c == L'=' || c == L'(';
}

// Whether the n units at path (a full path, or a name with no folder) are
// the program module, or module without its ".exe": cmd.exe's search adds
// each extension of PATHEXT to a name, one with a dot in it too
// ("kovrin-1.0" finds kovrin-1.0.exe), and CreateProcess adds ".exe" to a
// name that has no extension.  Windows compares names without regard to
// case.
static bool same_program(const wchar_t *path, int n, const wchar_t *module)
{
	int m = (int)wcslen(module);

	if (n == m)
		return CompareStringOrdinal(path, n, module, m, TRUE) == CSTR_EQUAL;
	return n == m - 4 &&
	       CompareStringOrdinal(module + n, 4, L".exe", 4, TRUE) == CSTR_EQUAL &&
	       CompareStringOrdinal(path, n, module, n, TRUE) == CSTR_EQUAL;
}

// The file name at the end of the len units at path: after its last "\",
// "/" or drive colon.
static const wchar_t *file_part(const wchar_t *path, size_t len)
{
	const wchar_t *file = path;

	for (size_t i = 0; i < len; i++)
		if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':')
			file = path + i + 1;
	return file;
}

// How a run of the line is held against the module: by the full path
// Windows makes of it from kovrin's working directory, and else by the
// file name it ends in, as typed or as Windows reads it, which drops the
// dots and blanks a name ends in and reads past a stream's colons and a
// last "\" (kovrin.exe., kovrin.exe.., kovrin.exe::, kovrin.exe\).
enum run_reading { BY_FULL_PATH, BY_NAME_AS_TYPED, BY_NAME_AS_READ };

// A run of the line made a string, and the full path Windows makes of it:
// a run is at most the whole command line, which CreateProcess takes up
// to 32,767 units long, and the full path at most the longest path
// Windows takes, as long (LONG_PATH).  Static: 128 KiB, more than a stack
// should hold for a check.
static wchar_t run_text[LONG_PATH];
static wchar_t run_full[LONG_PATH];

// Whether the len units at name, read as a caller's CreateProcess or
// cmd.exe reads a program's name, are module: made full from the working
// directory as Windows makes it (with "/" as "\", "." and ".." taken
// away), or, unless only that is asked for, by the file name it ends in,
// which is all that a caller's search, or a path the caller made full
// from a working directory of its own, is sure to share with the
// module's.
static bool names_module(const wchar_t *name, size_t len, const wchar_t *module,
			 run_reading reading)
{
	const wchar_t *file;
	DWORD n;

	if (len >= LONG_PATH)
		return false;
	wmemcpy(run_text, name, len);
	run_text[len] = L'\0';
	n = GetFullPathNameW(run_text, LONG_PATH, run_full, nullptr);
	if (n > 0 && n < LONG_PATH && same_program(run_full, (int)n, module))
		return true;
	if (reading == BY_FULL_PATH)
		return false;
	if (reading == BY_NAME_AS_READ)
		while (len > 0 && wcschr(L". :\\/", run_text[len - 1]) != nullptr)
			len--;
	file = file_part(run_text, len);
	return same_program(file, (int)(run_text + len - file),
			    file_part(module, wcslen(module)));
}

// Whether path is fully qualified: a drive path, or one that begins with
// two separators (UNC, or a device path).  Windows makes any other from a
// working directory, which for a caller's line is the caller's.
static bool fully_qualified(const wchar_t *path)
{
	return is_drive_path(path) ||
	       ((path[0] == L'\\' || path[0] == L'/') &&
		(path[1] == L'\\' || path[1] == L'/'));
}

// Whether an unquoted name with ";", ",", "=" or "(" in it, from line to
// end, is the one its caller meant, where the runtime ends it at the
// blank and cmd.exe at the first of those.  It is where the whole name
// names the module and no shorter run that ends before one of them does:
// cmd.exe, handed such a line, would have started another program there,
// or none, never kovrin with a piece of its name among the arguments, so
// the caller was one that ends the name at the blank, as a download
// folder's "kovrin(1)" and a runtime that quotes only blanks leave it.  A
// shorter run that is a full path names the module only by its full path;
// any other, made full from a working directory not known here, wherever
// it ends in the module's file name.  A name that begins with one is no
// name to cmd.exe at all.
static bool whole_despite_separators(const wchar_t *line, const wchar_t *end,
				     const wchar_t *module)
{
	run_reading shorter = fully_qualified(line) ? BY_FULL_PATH : BY_NAME_AS_READ;

	if (!names_module(line, (size_t)(end - line), module, BY_NAME_AS_TYPED))
		return false;
	for (const wchar_t *p = line; p < end; p++)
		if (ends_name_for_cmd(*p) &&
		    (p == line || names_module(line, (size_t)(p - line), module, shorter)))
			return false;
	return true;
}

// Whether the unquoted program name from line to end is the one its
// caller meant.  A caller that did not quote kovrin's path, where the path
// holds a blank or a tab (CreateProcess(NULL, ...) finds the program so),
// meant the line up to a later blank or tab, or up to its end, and the
// runtime split the path itself.  That is the case where such a longer
// run, before any quote, names the module (its file name as Windows reads
// it is enough) and the name itself does not: the caller may have found
// the program from another working directory.  With the module's path
// unknown (null), any longer run might, and a name with cmd.exe's
// separators in it cannot be told from a piece of one.
static bool whole_program_name(const wchar_t *line, const wchar_t *end,
			       const wchar_t *module)
{
	const wchar_t *p;

	for (p = line; p < end; p++)
		if (ends_name_for_cmd(*p))
			return module != nullptr &&
			       whole_despite_separators(line, end, module);
	if (module != nullptr &&
	    names_module(line, (size_t)(end - line), module, BY_NAME_AS_TYPED))
		return true;
	// A run ends before a blank or a tab, or at the end, after a unit
	// that is neither: Windows drops a name's trailing blanks, so a run
	// that ends in one names what a shorter run named.
	for (p = end; *p != L'\0' && *p != L'"'; p++) {
		if (*p == L' ' || *p == L'\t' ||
		    (p[1] != L'\0' && p[1] != L' ' && p[1] != L'\t'))
			continue;
		if (module == nullptr ||
		    names_module(line, (size_t)(p + 1 - line), module, BY_NAME_AS_READ))
			return false;
	}
	return true;
}

bool clear_program_name(const wchar_t *line, const wchar_t **end,
			const wchar_t *module)
{
	// The runtime reads an empty program name before a first blank or
	// tab, and every word after it as an argument: kovrin's own path,
	// where the caller wrote it there, would become the command.
	if (*line == L' ' || *line == L'\t')
		return false;
	*end = after_program_name(line);
	return *end != nullptr &&
	       (*line == L'"' || whole_program_name(line, *end, module));
}
