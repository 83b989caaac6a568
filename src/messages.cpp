// The table of texts and the shape of each line.  The Shift_JIS column is
// the bytes; the UTF-8 column beside it says the same words and is how the
// table is read.

#include "messages.h"

#include <cstdio>
#include <cstring>

#include "version.h"

// The Shift_JIS and UTF-8 forms of a text, in the column order of
// column().
#define FAILED_TEXT {"\x82\xc5\x83\x47\x83\x89\x81\x5b\n", "でエラー\n"}
#define BANNER_TEXT "kovrin " KOVRIN_VERSION "  " KOVRIN_COPYRIGHT "\n"

// A line as it is made: the call that failed first, where it is an error
// line; then, where the line shows a name, the name and what closes the
// call; then its text, which in an error line says that the call ended
// in an error ("でエラー").  The name of each row is the line_id's own, so
// that the tests can say which line they miss.
struct line_row {
	line_id line;
	const char *name;
	const char *call;
	const char *after_name; // null where the line shows no name
	const char *text[2];
};

#define ROW(id) id, #id

// One row for each line, in the order of line_id, which the check below
// the table holds it to: a new line is its line_id and its row.
static constexpr line_row LINES[] = {
	{ROW(LINE_BANNER), "", nullptr, {BANNER_TEXT, BANNER_TEXT}},
	// Change to where it should run and type kovrin and the command.
	{ROW(LINE_USAGE), "", nullptr,
	 {"\x8e\xc0\x8d\x73\x82\xb5\x82\xbd\x82\xa2\x8f\xea\x8f\x8a\x82\xc9"
	  "\x88\xda\x93\xae\x82\xb5\x82\xc4 kovrin <"
	  "\x8e\xc0\x8d\x73\x82\xb7\x82\xe9\x83\x52\x83\x7d\x83\x93\x83\x68"
	  "...>\n",
	  "実行したい場所に移動して kovrin <実行するコマンド...>\n"}},
	// The command line is too long.
	{ROW(LINE_TOO_LONG), "", nullptr,
	 {"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xaa"
	  "\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7\n",
	  "コマンドラインが長すぎます\n"}},
	// The command line holds a character that cannot be used.
	{ROW(LINE_BAD_CHAR), "", nullptr,
	 {"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x89\x83\x43\x83\x93\x82\xc9"
	  "\x8e\x67\x97\x70\x82\xc5\x82\xab\x82\xc8\x82\xa2\x95\xb6\x8e\x9a"
	  "\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\n",
	  "コマンドラインに使用できない文字が含まれています\n"}},
	// Commands cannot run on a UNC path; map it to a drive with pushd
	// first.
	{ROW(LINE_UNC), "", nullptr,
	 {"UNC\x83\x70\x83\x58\x82\xc5\x82\xcd\x8e\xc0\x8d\x73\x82\xc5\x82\xab"
	  "\x82\xdc\x82\xb9\x82\xf1\x81\x42pushd "
	  "\x82\xc5\x83\x68\x83\x89\x83\x43\x83\x75\x82\xc9\x8a\x84\x82\xe8"
	  "\x93\x96\x82\xc4\x82\xc4\x82\xa9\x82\xe7\x8e\xc0\x8d\x73\x82\xb5"
	  "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\n",
	  "UNCパスでは実行できません。pushd でドライブに割り当ててから実行してください\n"}},
	{ROW(LINE_GETCWD), "_getcwd()", nullptr, FAILED_TEXT},
	{ROW(LINE_CHDIR), "_chdir(\"", "\")", FAILED_TEXT},
	// The command interpreter cannot be started.
	{ROW(LINE_NO_SHELL), "", nullptr,
	 {"\x83\x52\x83\x7d\x83\x93\x83\x68\x83\x43\x83\x93\x83\x5e\x81\x5b"
	  "\x83\x76\x83\x8a\x83\x5e\x81\x5b\x82\xf0\x8b\x4e\x93\xae\x82\xc5"
	  "\x82\xab\x82\xdc\x82\xb9\x82\xf1\n",
	  "コマンドインタープリターを起動できません\n"}},
	// The directory's listing cannot be read to its end.
	{ROW(LINE_LIST_BROKEN), "", nullptr,
	 {"\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xcc\x88\xea"
	  "\x97\x97\x82\xf0\x8d\xc5\x8c\xe3\x82\xdc\x82\xc5\x93\xc7\x82\xdf"
	  "\x82\xdc\x82\xb9\x82\xf1\n",
	  "ディレクトリの一覧を最後まで読めません\n"}},
};

// Whether each row of LINES stands at the index of its line.
static constexpr bool rows_in_order()
{
	for (size_t i = 0; i < sizeof LINES / sizeof LINES[0]; i++)
		if (LINES[i].line != (line_id)i)
			return false;
	return true;
}
static_assert(sizeof LINES / sizeof LINES[0] == LINE_COUNT,
	      "LINES has a row for each line_id");
static_assert(rows_in_order(), "LINES has its rows in the order of line_id");

const char *line_name(line_id line)
{
	return line >= 0 && line < LINE_COUNT ? LINES[line].name : nullptr;
}

// Unicode 15.0.0: the general categories Cc, Cf, Zl and Zp as its
// UnicodeData.txt gives them, and the code points its
// DerivedCoreProperties.txt calls Default_Ignorable_Code_Point.  C0, DEL
// and C1; the soft hyphen; the combining grapheme joiner; Arabic, Syriac
// and Mongolian signs and marks that take no room, and the Mongolian
// variation selectors; the Hangul fillers, which a font draws as nothing
// (a folder named U+3164 alone would show as a folder with no name); the
// Khmer inherent vowels; the zero-width space, non-joiner and joiner and
// the directional marks, embeddings, overrides and isolates; the line and
// paragraph separators; the word joiner, the invisible operators and the
// code points kept for more of them; the variation selectors; the byte
// order mark; the interlinear annotation marks and the code points kept
// beside them; the formats of Kaithi, Egyptian hieroglyphs, shorthand and
// music; the tags and the variation selectors' supplement, and the rest
// of their plane's first block kept for more.  The zero-width joiner too:
// it hides between letters as well, so that two folders would show alike,
// and an emoji sequence still shows its parts.
const code_range SHOWN_AS_MARK[] = {
	{0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},
	{0x034f, 0x034f},   {0x0600, 0x0605},   {0x061c, 0x061c},
	{0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},
	{0x08e2, 0x08e2},   {0x115f, 0x1160},   {0x17b4, 0x17b5},
	{0x180b, 0x180f},   {0x200b, 0x200f},   {0x2028, 0x202e},
	{0x2060, 0x206f},   {0x3164, 0x3164},   {0xfe00, 0xfe0f},
	{0xfeff, 0xfeff},   {0xffa0, 0xffa0},   {0xfff0, 0xfffb},
	{0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f},
	{0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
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

// The length of the well-formed Shift_JIS character at s, as code page
// 932 forms one, or 0 where none begins there: one byte of ASCII or of
// the half-width katakana (0xa1 to 0xdf), or a lead byte (0x81 to 0x9f,
// 0xe0 to 0xfc) and a trail (0x40 to 0x7e, 0x80 to 0xfc).  0x80, 0xa0 and
// 0xfd to 0xff begin none; nor does a lead byte without its trail, after
// which the next byte is read anew.  A zero byte is no trail.
static size_t shift_jis_at(const unsigned char *s)
{
	if (s[0] < 0x80 || (s[0] >= 0xa1 && s[0] <= 0xdf))
		return 1;
	if ((s[0] >= 0x81 && s[0] <= 0x9f) || (s[0] >= 0xe0 && s[0] <= 0xfc))
		return (s[1] >= 0x40 && s[1] <= 0x7e) ||
				       (s[1] >= 0x80 && s[1] <= 0xfc)
			       ? 2
			       : 0;
	return 0;
}

// The length of the character or byte at s as a line in encoding reads
// it, and whether it shows as "?".
static size_t next_shown(const unsigned char *s, text_encoding encoding,
			 bool *mark)
{
	unsigned long c = 0;
	size_t n;

	if (encoding == ENCODING_SHIFT_JIS) {
		// Its one-byte characters below 0x80 are ASCII: C0 and DEL
		// are its controls, and no two-byte character is one.
		n = shift_jis_at(s);
		*mark = n == 0 || (n == 1 && (s[0] < 0x20 || s[0] == 0x7f));
		return n == 0 ? 1 : n;
	}
	n = utf8_at(s, &c);
	if (n == 0) {
		*mark = encoding == ENCODING_UTF8;
		return 1;
	}
	*mark = shown_as_mark(c);
	return n;
}

size_t whole_characters(const char *name, size_t most, text_encoding encoding)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
	size_t i = 0;

	while (p[i] != '\0') {
		bool mark = false;
		size_t n = next_shown(p + i, encoding, &mark);

		if (i + n > most)
			break;
		i += n;
	}
	return i;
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
		bool mark = false;
		size_t n = next_shown(p, encoding, &mark);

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

// The column of a row's text that a line in encoding takes.
static int column(text_encoding encoding)
{
	return encoding == ENCODING_UTF8 ? 1 : 0;
}

size_t make_line(char *buf, size_t size, line_id line, const char *name,
		 text_encoding encoding)
{
	char shown[LINE_BUFFER] = "";
	const line_row *row;
	int n;

	if (line < 0 || line >= LINE_COUNT || size == 0) {
		if (size > 0)
			buf[0] = '\0';
		return 0;
	}
	row = &LINES[line];
	if (row->after_name != nullptr)
		show_safely(name != nullptr ? name : "", shown, sizeof shown,
			    encoding);
	n = snprintf(buf, size, "%s%s%s%s", row->call, shown,
		     row->after_name != nullptr ? row->after_name : "",
		     row->text[column(encoding)]);
	if (n < 0)
		n = 0;
	return (size_t)n < size ? (size_t)n : size - 1;
}
