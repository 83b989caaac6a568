// The lines kovrin writes, and the Japanese texts in them, each in the two
// encodings a line can be made in.  The platform decides which encoding a
// line is written in, and how.
#ifndef KOVRIN_MESSAGES_H
#define KOVRIN_MESSAGES_H

#include <cstddef>

enum line_id {
	LINE_BANNER,      // the program, its version and copyright
	LINE_USAGE,       // how to call it
	LINE_TOO_LONG,    // the command line was refused
	LINE_BAD_CHAR,    // an argument holds a character that cannot be passed on
	LINE_UNC,         // the start directory is on a UNC path
	LINE_GETCWD,      // the full path of a directory could not be read
	LINE_CHDIR,       // the directory NAME could not be entered
	LINE_NO_SHELL,    // the command interpreter could not be started
	LINE_LIST_BROKEN, // a directory's listing broke off before its end
	LINE_COUNT        // no line: how many there are
};

enum text_encoding {
	ENCODING_SHIFT_JIS, // code page 932, the bytes a Japanese Windows shows
	ENCODING_UTF8
};

// A line with a name in it: the longest name of a path buffer (259 bytes)
// at three bytes for each (UTF-8 from a one-byte code page), the longest
// text and room to spare.
enum { LINE_BUFFER = 1024 };

// Makes line in encoding into buf, which holds size bytes, with name (in
// that encoding already; null for lines without one) where the line shows
// it.  Each control character of the name (C0 and DEL; in UTF-8 also C1,
// U+2028 and U+2029, and the bidirectional controls U+061C, U+200E,
// U+200F, U+202A to U+202E and U+2066 to U+2069) is shown as "?", so that
// the line stays one line, reads in its own order, and a name cannot
// drive the terminal.  Returns the length.
size_t make_line(char *buf, size_t size, line_id line, const char *name,
		 text_encoding encoding);

#endif
