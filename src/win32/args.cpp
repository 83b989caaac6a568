// The Windows layer's command line: the arguments main was given are
// accepted only where they are exactly what was typed.

#include <windows.h>

#include <cstring>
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

// The longest path Windows takes, and the longest command line, in UTF-16
// units with the terminator: 32,767 units, the most a UNICODE_STRING
// counts.  The module's path may be that long, far over PATH_BUFFER.
enum { LONG_PATH = 32768 };

// Whether the n units at path (a full path, or a name with no folder) are
// the program module, or module without its ".exe", which CreateProcess
// adds to a name that has no extension.  Windows compares names without
// regard to case.
static bool same_program(const wchar_t *path, int n, const wchar_t *module)
{
	int m = (int)wcslen(module);
	const wchar_t *last = path + n;

	if (n == m)
		return CompareStringOrdinal(path, n, module, m, TRUE) == CSTR_EQUAL;
	if (n != m - 4 || CompareStringOrdinal(module + n, 4, L".exe", 4, TRUE) !=
				  CSTR_EQUAL)
		return false;
	while (last > path && last[-1] != L'\\' && last[-1] != L'.')
		last--;
	return (last == path || last[-1] == L'\\') &&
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

// Whether the len units at name, read as a caller's CreateProcess reads a
// program's name, are module: made full from the working directory as
// Windows makes it (with "/" as "\", "." and ".." taken away), or by the
// file name it ends in, which is all that a caller's search, or a path
// the caller made full from a working directory of its own, is sure to
// share with the module's.  Static: two long paths are more than a stack
// should hold for a check.
static bool names_module(const wchar_t *name, size_t len, const wchar_t *module)
{
	static wchar_t text[LONG_PATH], full[LONG_PATH];
	const wchar_t *file;
	DWORD n;

	if (len >= LONG_PATH)
		return false;
	wmemcpy(text, name, len);
	text[len] = L'\0';
	n = GetFullPathNameW(text, LONG_PATH, full, nullptr);
	if (n > 0 && n < LONG_PATH && same_program(full, (int)n, module))
		return true;
	file = file_part(text, len);
	return same_program(file, (int)(text + len - file),
			    file_part(module, wcslen(module)));
}

// Whether the unquoted program name from line to end is the one its
// caller meant.  cmd.exe ends a command's name at ";", ",", "=" and "("
// too, and runs what follows as its arguments; the runtime goes on to the
// blank.  A caller that did not quote kovrin's path, where the path holds
// a blank or a tab (CreateProcess(NULL, ...) finds the program so), meant
// the line up to a later blank or tab, or up to its end, and the runtime
// split the path itself.  That is the case where such a longer run,
// before any quote, names the module and the name itself does not, even
// where only their file names are the same: the caller may have found
// the program from another working directory.  With the module's path
// unknown (null), any longer run might.
static bool whole_program_name(const wchar_t *line, const wchar_t *end,
			       const wchar_t *module)
{
	const wchar_t *p;

	for (p = line; p < end; p++)
		if (*p == L';' || *p == L',' || *p == L'=' || *p == L'(')
			return false;
	if (module != nullptr && names_module(line, (size_t)(end - line), module))
		return true;
	// A run ends before a blank or a tab, or at the end, after a unit
	// that is neither: Windows drops a name's trailing blanks, so a run
	// that ends in one names what a shorter run named.
	for (p = end; *p != L'\0' && *p != L'"'; p++) {
		if (*p == L' ' || *p == L'\t' ||
		    (p[1] != L'\0' && p[1] != L' ' && p[1] != L'\t'))
			continue;
		if (module == nullptr ||
		    names_module(line, (size_t)(p + 1 - line), module))
			return false;
	}
	return true;
}

// Whether the program name at the start of line ends where every reader
// of the line ends it (see after_program_name and whole_program_name),
// leaving *end after it.  A line that begins with a blank or a tab has an
// empty program name to the runtime, and the words after it are all
// arguments: so a caller that gave the application and a line of
// arguments alone starts it (" echo hi").  But a caller may have put
// blanks before the program's name as well, and what follows them is
// then read by the rules of a name, and refused where they refuse it.
static bool clear_program_name(const wchar_t *line, const wchar_t **end,
			       const wchar_t *module)
{
	const wchar_t *name = line;

	while (*name == L' ' || *name == L'\t')
		name++;
	*end = after_program_name(name);
	if (*end == nullptr ||
	    (*name != L'"' && !whole_program_name(name, *end, module)))
		return false;
	if (name != line)
		*end = line;
	return true;
}

// UTF-16 units converted at a time: at most three bytes a unit (UTF-8 as
// the ANSI code page) and the terminator fit in a path buffer.
enum { PIECE = (PATH_BUFFER - 1) / 3 };

// One argument being compared with its bytes in argv: the units split so
// far that are not yet compared, and how many bytes of arg compared equal.
struct argument {
	const char *arg;
	size_t done;
	wchar_t piece[PIECE + 1];
	int units;
};

// Compares the units held, or all but a high surrogate whose other half
// is still to come, with the next bytes of the argument.
static bool compare_piece(argument *a, bool last)
{
	char buf[PATH_BUFFER];
	int len = a->units;
	size_t n;

	if (!last && len > 0 && IS_HIGH_SURROGATE(a->piece[len - 1]))
		len--;
	a->piece[a->units] = L'\0';
	// The terminator goes through too, so that buf ends in one.
	if (len == a->units) {
		if (!round_trips(a->piece, len + 1, buf, sizeof buf))
			return false;
	} else {
		wchar_t high = a->piece[len];

		a->piece[len] = L'\0';
		if (!round_trips(a->piece, len + 1, buf, sizeof buf))
			return false;
		a->piece[len] = high;
	}
	n = strlen(buf);
	if (strncmp(a->arg + a->done, buf, n) != 0)
		return false;
	a->done += n;
	a->units -= len;
	a->piece[0] = a->piece[len];
	return !last || a->arg[a->done] == '\0';
}

static bool put(argument *a, wchar_t c)
{
	a->piece[a->units++] = c;
	return a->units < PIECE || compare_piece(a, false);
}

// Splits the argument at *line by the C runtime's rules and compares it
// with arg, leaving *line after it.  Blanks and tabs end it outside
// quotes.  Backslashes count only before a quote: 2n of them give n and
// the quote opens or closes a quoted part, 2n + 1 give n and the quote
// itself.  Inside a quoted part "" gives one quote and the part goes on.
static bool same_argument(const wchar_t **line, const char *arg)
{
	argument a = {arg, 0, {}, 0};
	const wchar_t *p = *line;
	bool quoted = false;

	while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
		size_t slashes = 0;

		while (p[slashes] == L'\\')
			slashes++;
		if (slashes > 0 && p[slashes] != L'"') {
			for (; slashes > 0; slashes--, p++)
				if (!put(&a, L'\\'))
					return false;
			continue;
		}
		for (p += slashes; slashes > 1; slashes -= 2)
			if (!put(&a, L'\\'))
				return false;
		if (slashes == 1 || (quoted && p[0] == L'"' && p[1] == L'"')) {
			if (!put(&a, L'"'))
				return false;
			p += slashes == 1 ? 1 : 2;
		} else if (*p == L'"') {
			quoted = !quoted;
			p++;
		} else if (!put(&a, *p++)) {
			return false;
		}
	}
	*line = p;
	return compare_piece(&a, true);
}

bool arguments_match(const wchar_t *line, const wchar_t *module, int argc,
		     char **argv)
{
	const wchar_t *p;
	int i;

	if (!clear_program_name(line, &p, module))
		return false;
	for (i = 1;; i++) {
		while (*p == L' ' || *p == L'\t')
			p++;
		if (*p == L'\0')
			return i == argc;
		if (i >= argc || !same_argument(&p, argv[i]))
			return false;
	}
}

// The start-up split the ANSI form of the command line into argv, by its
// own rules; a best-fit quote or blank, even in the program's own path,
// moves where the arguments begin.  So argv must be, one by one, the
// exact forms of the arguments the wide form splits into.  The program
// name is never used, so it may hold any character; only a name whose end
// is in doubt is refused: by a quote, by cmd.exe's separators, or because
// the runtime split kovrin's own unquoted path, blanks before it or not.  GetModuleFileNameW fails
// or cuts the path short only in a process in trouble; the path is then
// unknown, and every unquoted name followed by more is in doubt.
bool arguments_are_exact(int argc, char **argv)
{
	static wchar_t module[LONG_PATH];
	DWORD n = GetModuleFileNameW(nullptr, module, LONG_PATH);

	return arguments_match(GetCommandLineW(),
			       n > 0 && n < LONG_PATH ? module : nullptr, argc,
			       argv);
}
