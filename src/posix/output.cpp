// The POSIX layer's output: kovrin's lines in the encoding of the locale
// the environment names.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

// Whether the codeset of a locale name ("ja_JP.UTF-8", "C.utf8",
// "en_US.UTF-8@euro") is UTF-8, however it is spelt.  A name that is a
// codeset alone ("UTF-8", as macOS sets LC_CTYPE and ssh passes it on)
// names it as surely.
static bool codeset_is_utf8(const char *locale)
{
	const char *dot = strchr(locale, '.');
	const char *want;
	const char *p;

	for (want = "utf8", p = dot != nullptr ? dot + 1 : locale;
	     *p != '\0' && *p != '@'; p++) {
		if (*p == '-')
			continue;
		if (*want == '\0' || tolower((unsigned char)*p) != *want)
			return false;
		want++;
	}
	return *want == '\0';
}

// The locale's character set as POSIX finds it: LC_ALL, else LC_CTYPE,
// else LANG, an empty value counting as unset.  Without a UTF-8 codeset
// the texts stay the Shift_JIS bytes they are on Windows, and a name the
// bytes the system holds, whose UTF-8 the terminal of a session without
// a locale (cron, ssh, LC_ALL=C) most often reads all the same.
static text_encoding locale_encoding()
{
	static const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};

	for (const char *var : vars) {
		const char *value = getenv(var);

		if (value != nullptr && *value != '\0')
			return codeset_is_utf8(value)
				       ? ENCODING_UTF8
				       : ENCODING_SHIFT_JIS_RAW_NAME;
	}
	return ENCODING_SHIFT_JIS_RAW_NAME;
}

// The texts in the locale's encoding; names as the bytes they are, which is
// what the terminal of such a locale shows them as too, but for what
// make_line shows as "?".
// Flushed at once, so that a full disk or a closed standard output is
// known while the status can still say so.
int say(line_id line, const char *name)
{
	char buf[LINE_BUFFER];

	make_line(buf, sizeof buf, line, name, locale_encoding());
	if (fputs(buf, stdout) == EOF || fflush(stdout) == EOF)
		return -1;
	return 0;
}
