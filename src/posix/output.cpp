// The POSIX layer's output: kovrin's lines in the encoding of the locale
// the environment names.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layer.h"
#include "platform.h"

// The codeset a locale name gives ("ja_JP.UTF-8", "C.utf8",
// "en_US.UTF-8@euro", "ja_JP.SJIS"), folded for comparing: in lower case,
// without the punctuation that spellings of one codeset differ by
// ("UTF-8" and "utf8", "Shift_JIS" and "SHIFT-JIS"), into buf of size
// bytes.  A name that is a codeset alone ("UTF-8", as macOS sets LC_CTYPE
// and ssh passes it on) names it as surely.  Too long a codeset folds to
// nothing, which names none.
static void folded_codeset(const char *locale, char *buf, size_t size)
{
	const char *dot = strchr(locale, '.');
	size_t n = 0;

	for (const char *p = dot != nullptr ? dot + 1 : locale;
	     *p != '\0' && *p != '@'; p++) {
		if (!isalnum((unsigned char)*p))
			continue;
		if (n + 1 >= size) {
			n = 0;
			break;
		}
		buf[n++] = (char)tolower((unsigned char)*p);
	}
	buf[n] = '\0';
}

// The longest folded codeset compared, "windows31j", and room to spare.
enum { CODESET_MOST = 16 };

// The spellings of Shift_JIS, folded: as locale names write it and as the
// C libraries report it by nl_langinfo(CODESET) ("SJIS", "SHIFT_JIS",
// "WINDOWS-31J", "CP932", Solaris's "PCK").  Code page 932's two-byte
// forms are Shift_JIS's, with more lead bytes.
static const char *const SHIFT_JIS_CODESETS[] = {"sjis", "shiftjis", "cp932",
						 "windows31j", "pck"};

// The encoding of a locale name's codeset: UTF-8 where it names UTF-8,
// Shift_JIS where it names Shift_JIS, and else none known.
static text_encoding codeset_encoding(const char *locale)
{
	char codeset[CODESET_MOST];

	folded_codeset(locale, codeset, sizeof codeset);
	if (strcmp(codeset, "utf8") == 0)
		return ENCODING_UTF8;
	for (const char *name : SHIFT_JIS_CODESETS)
		if (strcmp(codeset, name) == 0)
			return ENCODING_SHIFT_JIS;
	return ENCODING_SHIFT_JIS_RAW_NAME;
}

// The locale's character set as POSIX finds it: LC_ALL, else LC_CTYPE,
// else LANG, an empty value counting as unset.  A Shift_JIS locale's
// terminal reads the names as Shift_JIS, which the line then holds whole.
// Without either codeset (C, POSIX, none) the texts stay the Shift_JIS
// bytes they are on Windows, and a name the bytes the system holds, whose
// UTF-8 the terminal of a session without a locale (cron, ssh, LC_ALL=C)
// most often reads all the same.
text_encoding locale_encoding()
{
	static const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};

	for (const char *var : vars) {
		const char *value = getenv(var);

		if (value != nullptr && *value != '\0')
			return codeset_encoding(value);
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
