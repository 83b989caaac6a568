// The table of texts and the shape of each line.  The Shift_JIS column is
// the bytes; the UTF-8 column beside it says the same words and is how the
// table is read.

#include "messages.h"

#include <cstdio>
#include <cstring>

#include "version.h"

enum text_id {
	TEXT_USAGE,
	TEXT_TOO_LONG,
	TEXT_FAILED,
	TEXT_UNC,
	TEXT_BAD_CHAR,
	TEXT_NO_SHELL,
	TEXT_LIST_BROKEN,
	TEXT_COUNT
};

static const char *const TEXTS[TEXT_COUNT][2] = {
	// TEXT_USAGE: change to where it should run and type kovrin and
	// the command.
	{"\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x8f\xea\x8f\x8a\x82\xc9"
	 "\x88\xda\x93\xae\x82\xb5\x82\xc4 kovrin <"
	 "\x8e\xc0\x8d\x73\x82\xb7\x82\xe9\x83\x52\x83\x7d\x83\x93\x83\x68"
	 "...>\n",
	 "実行したい場所に移動して kovrin <実行するコマンド...>\n"},
	// TEXT_TOO_LONG: the command line is too long.
	{"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xaa"
	 "\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\n",
	 "コマンドラインが長すぎます\n"},
	// TEXT_FAILED: ended in an error.
	{"\x82\xc5\x83\x47\x83\x89\x81\x5b\n",
	 "でエラー\n"},
	// TEXT_UNC: commands cannot run on a UNC path; map it to a drive
	// with pushd first.
	{"UNC\x83\x70\x83\x58\x82\xc5\x82\xcd\x8e\xc0\x8d\x73\x82\xc5\x82\xab"
	 "\x82\xdc\x82\xb9\x82\xf1\x81\x42pushd "
	 "\x82\xc5\x83\x68\x83\x89\x83\x43\x83\x75\x82\xc9\x8a\x84\x82\xe8"
	 "\x93\x96\x82\xc4\x82\xc4\x82\xa9\x82\xe7\x8e\xc0\x8d\x73\x82\xb5"
	 "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\n",
	 "UNCパスでは実行できません。pushd でドライブに割り当ててから実行してください\n"},
	// TEXT_BAD_CHAR: the command line holds a character that cannot be
	// used.
	{"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xc9"
	 "\x8e\x67\x97\x70\x82\xc5\x82\xab\x82\xc8\x82\xa2\x95\xb6\x8e\x9a"
	 "\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\n",
	 "コマンドラインに使用できない文字が含まれています\n"},
	// TEXT_NO_SHELL: the command interpreter cannot be started.
	{"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x43\x83\x93\x83\x5e\x81\x5b"
	 "\x83\x76\x83\x8a\x83\x5e\x81\x5b\x82\xf0\x8b\x4e\x93\xae\x82\xc5"
	 "\x82\xab\x82\xdc\x82\xb9\x82\xf1\n",
	 "コマンドインタープリターを起動できません\n"},
	// TEXT_LIST_BROKEN: the directory's listing cannot be read to its
	// end.
	{"\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xcc\x88\xea"
	 "\x97\x97\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x93\xc7\x82\xdf"
	 "\x82\xdc\x82\xb9\x82\xf1\n",
	 "ディレクトリの一覧を最後まで読めません\n"},
};

// The call that failed comes first in an error line, then "でエラー"
// (ended in an error) with its line feed.
#define MSG_BANNER "kovrin %s  %s\n"
#define MSG_GETCWD "_getcwd()%s"
#define MSG_CHDIR "_chdir(\"%s\")%s"
#define MSG_TEXT "%s"

// The texts that make up a line on their own.
static text_id own_text(line_id line)
{
	switch (line) {
	case LINE_USAGE:
		return TEXT_USAGE;
	case LINE_TOO_LONG:
		return TEXT_TOO_LONG;
	case LINE_BAD_CHAR:
		return TEXT_BAD_CHAR;
	case LINE_UNC:
		return TEXT_UNC;
	case LINE_NO_SHELL:
		return TEXT_NO_SHELL;
	case LINE_LIST_BROKEN:
		return TEXT_LIST_BROKEN;
	// Made by a format of their own in make_line, never asked for here.
	// Every line is named, so that a new one without a text of its own
	// is a warning, not another line's text.
	case LINE_BANNER:
	case LINE_GETCWD:
	case LINE_CHDIR:
	case LINE_COUNT:
		break;
	}
	return TEXT_FAILED;
}

// Unicode 15.0.0, general categories Cc, Cf, Zl and Zp, as its
// UnicodeData.txt gives them: C0, DEL and C1; the soft hyphen; Arabic,
// Syriac and Mongolian signs and marks that take no room; the zero-width
// space, non-joiner and joiner and the directional marks, embeddings,
// overrides and isolates; the line and paragraph separators; the word
// joiner and the invisible operators; the byte order mark; the
// interlinear annotation marks; the formats of Kaithi, Egyptian
// hieroglyphs, shorthand and music; the language tag and the tags.  The
// zero-width joiner too: it hides between letters as well, so that two
// folders would show alike, and an emoji sequence still shows its parts.
const code_range SHOWN_AS_MARK[] = {
	{0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},
	{0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
	{0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},
	{0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
	{0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},
	{0xfff9, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd},
	{0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
	{0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};
const size_t SHOWN_AS_MARK_RANGES = sizeof SHOWN_AS_MARK / sizeof SHOWN_AS_MARK[0];
const char SHOWN_AS_MARK_UNICODE[] = "15.0.0";

// Whether c is in SHOWN_AS_MARK: a binary search of its ranges.
static bool shown_as_mark(unsigned long c)
{
	size_t low = 0;
	size_t high = SHOWN_AS_MARK_RANGES;

	while (low < high) {
		size_t mid = low + (high - low) / 2;

		if (c < SHOWN_AS_MARK[mid].first)
			high = mid;
		else if (c > SHOWN_AS_MARK[mid].last)
			low = mid + 1;
		else
			return true;
	}
	return false;
}

// The length of the well-formed UTF-8 sequence at s, with its code point
// in *c, or 0 where none begins there: a trail byte, a lead byte without
// its trails, an overlong form, a surrogate or a value over U+10FFFF.
// The second byte's range rules out the last three, as Unicode's table
// of well-formed sequences gives it.  A zero byte is no trail, so the
// end of the string is never read past.
static size_t utf8_at(const unsigned char *s, unsigned long *c)
{
	unsigned char low = 0x80, high = 0xbf;
	size_t n;

	if (s[0] < 0x80) {
		*c = s[0];
		return 1;
	}
	if (s[0] >= 0xc2 && s[0] <= 0xdf) {
		n = 2;
		*c = s[0] & 0x1fu;
	} else if (s[0] >= 0xe0 && s[0] <= 0xef) {
		n = 3;
		*c = s[0] & 0x0fu;
		if (s[0] == 0xe0)
			low = 0xa0;
		else if (s[0] == 0xed)
			high = 0x9f;
	} else if (s[0] >= 0xf0 && s[0] <= 0xf4) {
		n = 4;
		*c = s[0] & 0x07u;
		if (s[0] == 0xf0)
			low = 0x90;
		else if (s[0] == 0xf4)
			high = 0x8f;
	} else {
		return 0;
	}
	for (size_t i = 1; i < n; i++) {
		if (s[i] < low || s[i] > high)
			return 0;
		*c = *c << 6 | (s[i] & 0x3fu);
		low = 0x80;
		high = 0xbf;
	}
	return n;
}

// Copies name into shown, which holds size bytes, each character or byte
// that make_line shows as "?" as one "?", and stops before a character
// that would not fit whole.
static void show_safely(const char *name, char *shown, size_t size,
			text_encoding encoding)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
	size_t i = 0;

	while (*p != '\0') {
		unsigned long c = 0;
		size_t n = utf8_at(p, &c);
		bool mark;

		if (encoding == ENCODING_SHIFT_JIS) {
			// A trail byte of Shift_JIS is never below 0x40 nor
			// DEL, so that a one-byte character is matched whole.
			mark = n == 1 && shown_as_mark(c);
			n = 1;
		} else if (n == 0) {
			mark = encoding == ENCODING_UTF8;
			n = 1;
		} else {
			mark = shown_as_mark(c);
		}
		if (i + (mark ? 1 : n) >= size)
			break;
		if (mark) {
			shown[i++] = '?';
		} else {
			memcpy(shown + i, p, n);
			i += n;
		}
		p += n;
	}
	shown[i] = '\0';
}

// The longest line with a name, its terminator included, fits a buffer.
static_assert(sizeof "_chdir(\"\")" - 1 + LINE_NAME_MOST +
			      sizeof "でエラー\n" <= LINE_BUFFER,
	      "a line buffer holds the longest name");

// The column of TEXTS that a line in encoding takes.
static int column(text_encoding encoding)
{
	return encoding == ENCODING_UTF8 ? 1 : 0;
}

size_t make_line(char *buf, size_t size, line_id line, const char *name,
		 text_encoding encoding)
{
	const char *failed = TEXTS[TEXT_FAILED][column(encoding)];
	char shown[LINE_BUFFER];
	int n;

	show_safely(name != nullptr ? name : "", shown, sizeof shown, encoding);
	switch (line) {
	case LINE_BANNER:
		n = snprintf(buf, size, MSG_BANNER, KOVRIN_VERSION,
			     KOVRIN_COPYRIGHT);
		break;
	case LINE_GETCWD:
		n = snprintf(buf, size, MSG_GETCWD, failed);
		break;
	case LINE_CHDIR:
		n = snprintf(buf, size, MSG_CHDIR, shown, failed);
		break;
	default:
		n = snprintf(buf, size, MSG_TEXT,
			     TEXTS[own_text(line)][column(encoding)]);
		break;
	}
	if (n < 0)
		n = 0;
	return (size_t)n < size ? (size_t)n : size - 1;
}
