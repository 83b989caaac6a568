// The Windows layer's command line: the arguments main was given are
// accepted only where they are exactly what was typed.

#include <windows.h>

#include <cwchar>

#include "platform.h"
#include "platform_win32.h"

// The C runtime's rule for the program name: up to the closing quote when
// it begins with one, else up to the first blank or tab; no escapes count.
static const wchar_t *after_program_name(const wchar_t *line)
{
	if (*line == L'"') {
		for (line++; *line != L'\0' && *line != L'"'; line++)
			;
		return *line == L'"' ? line + 1 : line;
	}
	while (*line != L'\0' && *line != L' ' && *line != L'\t')
		line++;
	return line;
}

// UTF-16 units converted at a time: at most three bytes a unit (UTF-8 as
// the ANSI code page) fit in a path buffer.
enum { PIECE = PATH_BUFFER / 3 };

bool line_is_exact(const wchar_t *line)
{
	const wchar_t *rest = after_program_name(line);
	size_t left = wcslen(rest);
	char buf[PATH_BUFFER];

	// A long line is tried piece by piece, never between the halves of
	// a surrogate pair; kovrin refuses it as too long only after this.
	while (left > 0) {
		size_t len = left;

		if (len > PIECE) {
			len = PIECE;
			if (IS_HIGH_SURROGATE(rest[len - 1]))
				len--;
		}
		if (!round_trips(rest, (int)len, buf, sizeof buf))
			return false;
		rest += len;
		left -= len;
	}
	return true;
}

// The start-up split the ANSI form of the command line into argv.  Where
// the wide form after the program name converts exactly, every argument is
// what was typed.  The program name is never used, so it may hold anything.
bool arguments_are_exact()
{
	return line_is_exact(GetCommandLineW());
}
