// The Windows layer's command line: the arguments main was given are
// accepted only where they are exactly what was typed, split from the wide
// line by the C runtime's rules, after a program name that every reader
// of the line ends in one place (program_name.cpp).

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform.h"
#include "layer.h"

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
// is in doubt is refused: by a quote, by cmd.exe's separators, because
// the runtime split kovrin's own unquoted path, or because it is empty,
// the line beginning with a blank or a tab.
// GetModuleFileNameW fails or cuts the path short only in a process in
// trouble; the path is then unknown, and every unquoted name followed by
// more is in doubt.
bool arguments_are_exact(int argc, char **argv)
{
	// Static: 64 KiB, more than a stack should hold for a check.
	static wchar_t module[LONG_PATH];
	DWORD n = GetModuleFileNameW(nullptr, module, LONG_PATH);

	return arguments_match(GetCommandLineW(),
			       n > 0 && n < LONG_PATH ? module : nullptr, argc,
			       argv);
}
