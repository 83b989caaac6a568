// The table of texts and the shape of each line.  The Shift_JIS column is
// the bytes; the UTF-8 column beside it says the same words and is how the
// table is read.

#include "messages.h"

#include <cstdio>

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

// The length of the control character at s in a line of encoding, 0 for
// none: in every line a byte below 0x20 and 0x7F, and in UTF-8 the C1
// controls U+0080 to U+009F and the line and paragraph separators U+2028
// and U+2029, which terminals take for an escape or a line break, and the
// bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E and
// U+2066 to U+2069, which would turn the rest of the line around on the
// screen.  In Shift_JIS bytes 0x80 to 0x9F are lead bytes, never
// controls, and no trail byte falls below 0x40; nor does any byte of a
// UTF-8 sequence fall below 0x80, so only whole characters are matched.
static size_t control_at(const unsigned char *s, text_encoding encoding)
{
	if (s[0] < 0x20 || s[0] == 0x7f)
		return 1;
	if (encoding != ENCODING_UTF8)
		return 0;
	if (s[0] == 0xc2 && s[1] >= 0x80 && s[1] <= 0x9f)
		return 2;
	if (s[0] == 0xd8 && s[1] == 0x9c)
		return 2;
	if (s[0] == 0xe2 && s[1] == 0x80 &&
	    (s[2] == 0x8e || s[2] == 0x8f || (s[2] >= 0xa8 && s[2] <= 0xae)))
		return 3;
	if (s[0] == 0xe2 && s[1] == 0x81 && s[2] >= 0xa6 && s[2] <= 0xa9)
		return 3;
	return 0;
}

// Copies name into shown, each control character (see control_at) as one
// "?", so that the line stays one line and nothing drives the terminal.
static void show_safely(const char *name, char *shown, size_t size,
			text_encoding encoding)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
	size_t i = 0;

	while (*p != '\0' && i + 1 < size) {
		size_t n = control_at(p, encoding);

		shown[i++] = n > 0 ? '?' : (char)*p;
		p += n > 0 ? n : 1;
	}
	shown[i] = '\0';
}

size_t make_line(char *buf, size_t size, line_id line, const char *name,
		 text_encoding encoding)
{
	const char *failed = TEXTS[TEXT_FAILED][encoding];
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
			     TEXTS[own_text(line)][encoding]);
		break;
	}
	if (n < 0)
		n = 0;
	return (size_t)n < size ? (size_t)n : size - 1;
}
