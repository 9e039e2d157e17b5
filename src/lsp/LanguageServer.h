// MECCA in the sysop's editor: a language server over standard input and
// output (JSON-RPC with the protocol's Content-Length framing), built on
// the compiler, the word table and the code table. It answers diagnostics
// as the text changes, hover, completion, go to definition, document
// symbols, references, and a command (with a code lens) that compiles the
// file as saved. Its own notes go to standard error; standard output
// carries protocol messages only.
#pragma once
#include <string>
#include <vector>

// Serves until the client says exit (or its input ends). Returns the exit
// status: 0 after shutdown, 1 without.
int RunLanguageServer(int in, int out);

// Text from the editor (UTF-8, as it decoded the file's code page 437) back
// to the file's bytes: each CP437 character to its byte, the pictures of 00-1F
// and 7F and the control characters themselves to those bytes, U+00A0 to FF.
// A character outside CP437 becomes "?" and its offset (in bytes of text) is
// added to unknownAt.
std::string EditorTextToCp437(const std::string& text, std::vector<size_t>* unknownAt = nullptr);
