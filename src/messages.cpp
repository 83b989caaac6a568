// The table of texts.  The Shift_JIS column is the bytes; the UTF-8 column
// beside it says the same words and is how the table is read.

#include "messages.h"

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
};

static text_encoding chosen = ENCODING_SHIFT_JIS;

void texts_use(text_encoding encoding)
{
	chosen = encoding;
}

const char *text(text_id id)
{
	return TEXTS[id][chosen];
}
