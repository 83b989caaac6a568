// The lines kovrin writes, and the Japanese texts in them, in Shift_JIS
// and in UTF-8, from which a line is made in each of its three encodings
// (text_encoding).  The platform decides which encoding a line is written
// in, and how.  A new line is its line_id here and its
// row in the table of messages.cpp, which the build holds to this order.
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
	// Code page 932, the bytes a Japanese Windows shows, with a name in
	// that code page too: on Windows, and on POSIX where the locale's
	// codeset is Shift_JIS.
	ENCODING_SHIFT_JIS,
	ENCODING_UTF8,
	// The Shift_JIS texts with a name as the system holds it, bytes in
	// no encoding known (POSIX where the locale names neither UTF-8 nor
	// Shift_JIS), which the terminal most often reads as UTF-8 all the
	// same.
	ENCODING_SHIFT_JIS_RAW_NAME,
	ENCODING_COUNT // no encoding: how many there are
};

// The longest name a line holds whole: a path buffer's 259 bytes at three
// bytes for each (UTF-8 from a one-byte code page).
enum { LINE_NAME_MOST = 3 * 259 };

// A line: the longest name, the longest text and room to spare.
enum { LINE_BUFFER = 1024 };

// A range of code points, both ends included.
struct code_range {
	unsigned long first;
	unsigned long last;
};

// The characters a line shows as "?", in order and apart: those of the
// Unicode general categories Cc, Cf, Zl and Zp, and those Unicode calls
// default ignorable.  A terminal would act on them (controls, line and
// paragraph separators, the bidirectional controls that turn the rest of
// a line around) or show nothing for them (format characters, fillers and
// variation selectors, which hide between letters or stand for nothing),
// so that a line with one would not name the folder it names, or would
// name a folder with no name.
extern const code_range SHOWN_AS_MARK[];
extern const size_t SHOWN_AS_MARK_RANGES;
// The version of Unicode the table is taken from.
extern const char SHOWN_AS_MARK_UNICODE[];

// Makes line in encoding into buf, which holds size bytes, with name (in
// that encoding already; null for lines without one) where the line shows
// it.  A name of up to LINE_NAME_MOST bytes fits a buffer of LINE_BUFFER
// whole.  Shown as one "?" each: in a UTF-8 line every character of
// SHOWN_AS_MARK and every byte that is not part of a well-formed UTF-8
// sequence; in ENCODING_SHIFT_JIS_RAW_NAME every UTF-8 form of a
// character of SHOWN_AS_MARK; in ENCODING_SHIFT_JIS, whose names have no
// UTF-8 in them, its controls C0 and DEL, and every byte that begins no
// well-formed Shift_JIS character, never a byte of a two-byte character.
// So the line stays one line, reads in its own order, names one folder
// only and cannot drive the terminal; a name, however it is made, never
// shows as no name.  Returns the length.
size_t make_line(char *buf, size_t size, line_id line, const char *name,
		 text_encoding encoding);

// The length of the longest start of name, of at most most bytes, that
// ends between characters as a line in encoding reads them: never within
// a well-formed character, a byte that begins none counting as one.
size_t whole_characters(const char *name, size_t most, text_encoding encoding);

// The line's name as the source spells it ("LINE_CHDIR"), so that a check
// of every line can say which it misses; null for no line.
const char *line_name(line_id line);

#endif
