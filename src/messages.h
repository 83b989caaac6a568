// The Japanese texts kovrin writes, each in the two encodings it can write
// it in.  Which one is used is chosen once, at start.
#ifndef KOVRIN_MESSAGES_H
#define KOVRIN_MESSAGES_H

enum text_id {
	TEXT_USAGE,    // the usage line
	TEXT_TOO_LONG, // the command line was refused
	TEXT_FAILED,   // what follows the failed call in an error line
	TEXT_UNC,      // the start directory is on a UNC path
	TEXT_BAD_CHAR, // an argument holds a character that cannot be passed on
	TEXT_COUNT
};

enum text_encoding {
	ENCODING_SHIFT_JIS, // code page 932, the bytes a Japanese Windows shows
	ENCODING_UTF8
};

// Chooses the encoding of every text from now on; Shift_JIS until called.
void texts_use(text_encoding encoding);

// The text, with its line feed, in the chosen encoding.
const char *text(text_id id);

// How a text is written on its own: as an argument, never as the format.
#define MSG_TEXT "%s"

#endif
