/*
 * Answers an editor that speaks the language server protocol about MECCA source, one message at a
 * time over two file descriptors. RunLanguageServer takes a framed body from ReadMessage, parses
 * it and hands it to Request when it has an id, else to Notification; answers go out through Send.
 * Notifications keep the documents map up to date and push fresh diagnostics, while the editor
 * features read that map and split the text into words anew for each request, so no index can go
 * stale. Text stays UTF-8 with byte offsets inside, is turned into UTF-16 positions at the
 * protocol's edge, and into code page 437 for the compiler. An initialize request has to come
 * before the rest.
 */
#include "lsp/LanguageServer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"
#include "board/Caller.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "host/Identity.h"
#include "mecca/Compiler.h"
#include "mecca/DisplayCodes.h"
#include "mecca/Listing.h"
#include "mecca/SourceFiles.h"
#include "mecca/Scanner.h"
#include "mecca/SourceWords.h"

using json = nlohmann::json;

namespace {

// ---- the protocol's framing

constexpr size_t kMessageLimit = size_t(64) << 20;  // a Content-Length past this is refused
// Capabilities announces this name, CodeLens puts it in its lens and Request compares against it,
// so the three have to share one spelling.
constexpr const char* kCompileCommand = "tallowmire.compile";

// JSON-RPC's error codes.
constexpr int kParseError = -32700, kInvalidRequest = -32600, kMethodNotFound = -32601, kInvalidParams = -32602,
              kServerNotInitialized = -32002, kRequestFailed = -32803;

// The two descriptors are borrowed: nothing here closes them.
struct Connection {
    int in = 0, out = 1;
    // One read can bring the end of one message and the start of the next, so what is left over
    // has to outlive each ReadMessage call.
    std::string pending;  // bytes read and not yet taken
    // Set by Send when a write fails; the main loop looks at it before it reads another message.
    bool ended = false;
};

// More bytes from the client; false at the end of its input.
bool Fill(Connection& c) {
    // Appends whatever one read brings, which may be part of a message or several, so callers loop
    // until they have enough. A read error other than an interrupted call counts as the end of
    // input.
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(c.in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        c.pending.append(buffer, size_t(n));
        return true;
    }
}

// After TooLong and Malformed the connection is still usable and the main loop answers with an
// error and goes on; End stops the loop.
enum class Framed { Message, TooLong, Malformed, End };

// One message's body. Headers end at an empty line; only Content-Length
// counts. A header block without it is dropped as malformed.
Framed ReadMessage(Connection& c, std::string& body) {
    // Offset in pending of the blank line that closes the headers; it is searched for again after
    // each read.
    size_t end;
    while ((end = c.pending.find("\r\n\r\n")) == std::string::npos) {
        // The last four bytes stay because the closing CR LF CR LF may have arrived in part: with
        // "\r\n\r" at the end, the next read's "\n" still completes it.
        if (c.pending.size() > 65536) c.pending.erase(0, c.pending.size() - 4);  // no headers are that long
        if (!Fill(c)) return Framed::End;
    }
    // Header names match in any case, so the block is lowered before the search. The end + 4 below
    // also takes the blank line away, leaving pending at the body's first byte.
    const std::string headers = LowerCase(c.pending.substr(0, end));
    c.pending.erase(0, end + 4);
    const size_t at = headers.find("content-length:");
    if (at == std::string::npos) return Framed::Malformed;
    // 15 is the length of "content-length:", so this is the first byte after the colon.
    size_t digits = at + 15;
    while (digits < headers.size() && headers[digits] == ' ') ++digits;
    unsigned long long length = 0;
    // Tells a length of 0 from no number at all: "Content-Length: 0" goes on and yields an empty
    // body, which the main loop then rejects as no JSON, while "Content-Length: x" is malformed.
    bool any = false;
    for (; digits < headers.size() && headers[digits] >= '0' && headers[digits] <= '9'; ++digits, any = true)
        length = std::min<unsigned long long>(length * 10 + unsigned(headers[digits] - '0'), 1ull << 62);
    if (!any) return Framed::Malformed;
    if (length > kMessageLimit) {
        // The body is read past and dropped: the next message starts after it.
        unsigned long long left = length;
        // Thrown away piece by piece as it arrives, so the announced size never has to fit in
        // memory. Bytes past the body stay in pending for the next message.
        while (left > 0) {
            if (c.pending.empty() && !Fill(c)) return Framed::End;
            const size_t take = size_t(std::min<unsigned long long>(left, c.pending.size()));
            c.pending.erase(0, take);
            left -= take;
        }
        return Framed::TooLong;
    }
    // Content-Length counts bytes, as pending.size() does, so no decoding is needed to find where
    // the body ends.
    while (c.pending.size() < length)
        if (!Fill(c)) return Framed::End;
    body = c.pending.substr(0, size_t(length));
    c.pending.erase(0, size_t(length));
    return Framed::Message;
}

// Writes one framed message. The length is taken from the serialized body, in bytes. With the
// replace handler, bytes that are no UTF-8 become U+FFFD; the strict default would throw here, and
// Send is also called from the main loop's catch blocks, where a second exception would end the
// server.
void Send(Connection& c, const json& message) {
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    const std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!WriteAll(c.out, framed.data(), framed.size())) c.ended = true;
}

void Respond(Connection& c, const json& id, const json& result) { Send(c, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}); }

// The id is null when the failing message could not be read far enough to know whom to answer.
void Fail(Connection& c, const json& id, int code, const std::string& text) {
    Send(c, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// Carries no id, so the client sends no answer and nothing waits for one.
void Notify(Connection& c, const std::string& method, const json& params) {
    Send(c, {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// ---- text: UTF-8 from the editor, positions in UTF-16 code units

// The code point at text[at], and how many bytes it takes (1 for a byte that
// is no UTF-8, read as U+FFFD).
char32_t CodePointAt(const std::string& text, size_t at, size_t& length) {
    char32_t cp;
    const int n = Utf8Length(text, at, cp);
    // Never 0, so a loop that steps by length always moves on, even over broken bytes.
    length = n > 0 ? size_t(n) : 1;
    return n > 0 ? cp : 0xFFFD;
}

// The byte offset in text of a position (line, UTF-16 column), clamped to
// the line's end.
size_t OffsetOf(const std::string& text, int line, int column) {
    // Lines are skipped first, then columns are counted; a line past the last one gives
    // text.size(). For 'a', U+1F600, 'b' and column 3, 'a' counts 1 unit and 1 byte, U+1F600
    // counts 2 units and 4 bytes, so the result is byte 5. Column 2, in the middle of the pair,
    // also gives 5.
    size_t at = 0;
    for (int l = 0; l < line && at < text.size(); ++l) {
        const size_t lf = text.find('\n', at);
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    for (int units = 0; at < text.size() && text[at] != '\n' && units < column;) {
        size_t length;
        const char32_t cp = CodePointAt(text, at, length);
        units += cp >= 0x10000 ? 2 : 1;
        at += length;
    }
    return at;
}

// The position (line, UTF-16 column) of a byte offset.
json PositionOf(const std::string& text, size_t offset) {
    // The inverse of OffsetOf, walking from the start of the text on each call, so its cost grows
    // with the offset. An offset past the end gives the position of the end.
    int line = 0, column = 0;
    for (size_t at = 0; at < offset && at < text.size();) {
        if (text[at] == '\n') {
            ++line;
            column = 0;
            ++at;
            continue;
        }
        size_t length;
        column += CodePointAt(text, at, length) >= 0x10000 ? 2 : 1;
        at += length;
    }
    return {{"line", line}, {"character", column}};
}

// The range is half open: to is the offset just past the last byte covered.
json RangeOf(const std::string& text, size_t from, size_t to) { return {{"start", PositionOf(text, from)}, {"end", PositionOf(text, to)}}; }

// Where line (0-based) starts and ends (before its CR LF) in text.
std::pair<size_t, size_t> LineSpan(const std::string& text, int line) {
    const size_t start = OffsetOf(text, line, 0);
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start && text[end - 1] == '\r') --end;
    return {start, end};
}

// ---- the documents open in the editor

struct Document {
    // The text is kept as the editor sent it, in UTF-8, since the editor's positions refer to
    // that; each compile converts a copy.
    std::string uri, path, text;  // path: the host file
    // The editor's own count, sent back with the diagnostics so that it can tell which text they
    // belong to.
    int version = 0;
};

// Program-wide: what the editor has open, by URI, and whether the client
// initialized and shut down.
std::map<std::string, Document> documents;
// Both are set in Request and not cleared again. Until initialized is set, other requests are
// refused and notifications but exit are ignored; shutDown refuses later requests and makes the
// exit status 0 instead of 1.
bool initialized = false, shutDown = false;

std::string PathOfUri(const std::string& uri) {
    std::string path = uri.rfind("file://", 0) == 0 ? uri.substr(7) : uri;
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands. The digits are checked first
        // because std::stoi throws on text that is no number.
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(uint8_t(path[i + 1])) && std::isxdigit(uint8_t(path[i + 2]))) {
            decoded += char(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

std::string UriOfPath(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const uint8_t b = uint8_t(ch);
        if (std::isalnum(b) || std::strchr("/-._~", ch)) uri += ch;
        else uri += std::string("%") + digits[b >> 4] + digits[b & 15];
    }
    return uri;
}

// An [include] or [copy] of a file the editor has open reads the editor's text.
LoadedSource EditorLoader(SourceRole role, const std::string& includerHost, std::string_view name, size_t limit) {
    // The name is resolved before the open documents are looked through, because those are known
    // by host path and not by the name written in the bracket.
    const std::string host = SourceHostPath(role, includerHost, name);
    for (const auto& [uri, doc] : documents)
        if (SameFile(doc.path, host) || doc.path == host) {
            LoadedSource source;
            source.found = true;
            source.host = host;
            source.text = EditorTextToCp437(doc.text);
            return source;
        }
    return LoadSourceFile(role, includerHost, name, limit);
}

// ---- brackets and words of a document

struct Word {
    // Offsets into the UTF-8 text, to being one past the last byte. For "[/Menu]" they are 1 and
    // 6, so the slash belongs to the word.
    size_t from, to;       // bytes of the document
    // Used for comparing; what is shown to the user is cut from the document by from and to, in
    // its own letter case.
    std::string text;      // lower case, as the compiler reads it
    // Counted from 1 in order of opening; two words share a bracket exactly when these numbers are
    // equal.
    size_t bracket;        // which bracket it is in
    int index;             // its place in the bracket (0 for the first)
    std::string verb;      // the bracket's first word
    std::string defines;   // the label it defines ("/name", or the word after "label"), or ""
};

// Whether a byte parts words: as the compiler parts them, and at a CR,
// which the compiler drops.
bool PartsWords(char c) { return c == '\r' || IsSeparator(c); }

// Every word inside brackets, in order ("[[" is text). Words are parted by
// blanks, tabs, line ends, ";" and commas, as the compiler parts them.
std::vector<Word> WordsOf(const std::string& text) {
    // The outer loop looks for an opening bracket, the inner one splits it up to its "]". A
    // bracket left open runs to the end of the text, so words are found while the user is still
    // typing. "[goto Menu]" gives "goto" with index 0 and "menu" with index 1 and verb "goto".
    std::vector<Word> words;
    size_t bracket = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '[') continue;
        if (at + 1 < text.size() && text[at + 1] == '[') {
            ++at;
            continue;
        }
        ++bracket;
        int index = 0;
        size_t i = at + 1;
        while (i < text.size() && text[i] != ']') {
            while (i < text.size() && PartsWords(text[i])) ++i;
            const size_t start = i;
            while (i < text.size() && text[i] != ']' && !PartsWords(text[i])) ++i;
            // Nothing but separators was left before the "]" or the end of the text; the loop's
            // own condition then ends it.
            if (i == start) continue;
            Word w{start, i, LowerCase(text.substr(start, i - start)), bracket, index++, "", ""};
            // An index above 0 means a word of this same bracket was pushed just before, so
            // words.back() exists and carries the verb on. The "label" test below relies on the
            // same rule.
            w.verb = w.index == 0 ? w.text : words.back().verb;
            // A lone "/" names nothing and defines no label.
            if (w.text.size() > 1 && w.text[0] == '/') w.defines = w.text.substr(1);
            else if (w.index > 0 && words.back().text == "label") w.defines = w.text;
            words.push_back(std::move(w));
        }
        // Leaves at on the "]", which the outer loop then steps over.
        at = i;
    }
    return words;
}

// The end counts as inside, so a cursor right after a word's last letter still finds it. The
// pointer leads into words and lasts as long as that vector does.
const Word* WordAt(const std::vector<Word>& words, size_t offset) {
    for (const Word& w : words)
        if (offset >= w.from && offset <= w.to) return &w;
    return nullptr;
}

// Whether a word names a label: no known word, no number, no privilege test form.
bool IsLabelWord(const std::string& word) {
    // A word made of digits alone is a byte to write, as HoverOfWord shows it, and not a name.
    if (word.empty() || FindSourceWord(word) || std::all_of(word.begin(), word.end(), [](char ch) { return std::isdigit(uint8_t(ch)); }))
        return false;
    // A test form is one character followed by a fixed suffix, hence the length of 1 plus the
    // suffix. HoverOfWord recognizes them by the same comparison, and the two have to agree.
    for (const TestFormWord& t : TestFormWords())
        if (word.size() == 1 + t.suffix.size() && word.substr(1) == t.suffix) return false;
    return true;
}

// The label a word is about: the one it defines, else its own text.
const std::string& LabelOf(const Word& w) { return w.defines.empty() ? w.text : w.defines; }

// ---- diagnostics

// The range of a message on its line: the word it quotes (`word'), else the line.
json MessageRange(const std::string& text, int line, const std::string& message) {
    // A message with no line arrives as -1, since the caller subtracts 1 from 0, and is put on the
    // first line.
    const auto [start, end] = LineSpan(text, std::max(line, 0));
    // The closing quote is looked for after the opening one, so an apostrophe earlier in the
    // message does not count. For a message quoting `foo' on the line "  [foo]", the word is found
    // at 3 and the range covers columns 3 to 6.
    const size_t open = message.find('`'), close = message.find('\'', open == std::string::npos ? 0 : open + 1);
    if (open != std::string::npos && close != std::string::npos && close > open + 1) {
        const std::string lowered = LowerCase(text.substr(start, end - start));
        // The word as quoted, else its last part (an include's name is quoted joined to its folder).
        for (std::string quoted = LowerCase(message.substr(open + 1, close - open - 1));; quoted = BaseName(quoted)) {
            if (const size_t found = lowered.find(quoted); !quoted.empty() && found != std::string::npos)
                return RangeOf(text, start + found, start + found + quoted.size());
            // Once BaseName changes nothing there is no shorter form to try, and the loop has to
            // stop here or it would run forever.
            if (BaseName(quoted) == quoted) break;
        }
    }
    // Reached when the message quotes nothing or the quoted word does not stand on this line.
    return RangeOf(text, start, end);
}

// Compiles the editor's text, saved or not, and writes no file. unknownAt receives the byte
// offsets, in doc.text, of characters code page 437 lacks; those in included files are not
// collected.
CompiledDisplay CompileDocument(const Document& doc, std::vector<size_t>& unknownAt) {
    MeccaRun run;
    const std::string bytes = EditorTextToCp437(doc.text, &unknownAt);
    // The guard has to be a named local made before the compile: it holds until the function
    // returns, and so covers each include read on the way.
    const ActingAs reader(ReaderOf(doc.path), FolderOf(doc.path));  // includes with the file owner's rights
    LoadedSource source;
    source.found = true;
    source.text = bytes;
    source.host = doc.path;
    return CompileMecca(run, {doc.path, source}, EditorLoader);
}

void PublishDiagnostics(Connection& c, const Document& doc) {
    std::vector<size_t> unknownAt;
    const CompiledDisplay compiled = CompileDocument(doc, unknownAt);
    json diagnostics = json::array();
    for (const MeccaMessage& m : compiled.messages) {
        // An error inside an included file has no place in this document, so it is shown on the
        // line of the include that led there, with the real file and line put in front of the
        // text, as in "in colours.inc:4: ...". The - 1 turns the compiler's lines, counted from 1,
        // into the protocol's, counted from 0.
        const bool included = !m.includedFrom.empty();
        const int line = (included ? m.includedFrom.front().second : m.line) - 1;
        std::string message = PrintableText(m.text);
        if (included) message = "in " + PrintableText(m.file) + (m.line > 0 ? ":" + std::to_string(m.line) : "") + ": " + message;
        if (!m.cause.empty()) message += " (" + HostText(m.cause) + ")";
        // A made-up message that quotes "include" makes MessageRange mark that word on the line.
        // On a line with [copy] the word is not there, and the whole line is marked.
        json range = included ? MessageRange(doc.text, line, "`include'") : MessageRange(doc.text, line, m.text);
        // In the protocol 1 is an error and 2 a warning.
        diagnostics.push_back({{"range", range}, {"severity", m.error ? 1 : 2}, {"source", "mecca"}, {"message", message}});
    }
    // The offsets point at first bytes in doc.text, so the character's length is measured again
    // there to mark just that character.
    for (const size_t offset : unknownAt) {
        size_t length;
        CodePointAt(doc.text, offset, length);
        diagnostics.push_back({{"range", RangeOf(doc.text, offset, offset + length)},
                               {"severity", 1},
                               {"source", "mecca"},
                               {"message", "a character that is not in code page 437: the file would not hold it"}});
    }
    // Sent even when the list is empty: each publication replaces the one before for this URI, and
    // that is how corrected errors disappear.
    Notify(c, "textDocument/publishDiagnostics", {{"uri", doc.uri}, {"version", doc.version}, {"diagnostics", diagnostics}});
}

// ---- hover

// The classes a privilege test lets through, by name, as the player tests
// them (for a caller with no keys).
std::string LevelsPassing(const DisplayCode& code, char letter) {
    // Runs the player's own test once for each class instead of repeating its rules, so the hover
    // text cannot drift from what the board does. The Caller is new each time, which is why it has
    // no keys.
    std::string passing;
    for (const char mine : ClassLetters()) {
        Caller caller;
        caller.privilege = mine;
        if (PassesLevelTest(caller, code.op, uint8_t(letter))) passing += (passing.empty() ? "" : ", ") + PrivilegeName(mine);
    }
    return passing.empty() ? "no class" : passing;
}

// The order of the cases matters: a definition is handled before the words and numbers, because
// the name after "label" may look like either, and a plain label reference comes last, as what is
// left when no other case fits.
std::string HoverOfWord(const Document& doc, const std::vector<Word>& words, const Word& w) {
    const std::string shown = "**" + doc.text.substr(w.from, w.to - w.from) + "**";
    if (const std::string& label = w.defines; !label.empty()) {
        // Counts the words equal to the label that do not define it themselves, in whatever
        // bracket they stand.
        const long jumps = std::count_if(words.begin(), words.end(), [&](const Word& o) { return o.text == label && o.defines.empty(); });
        return shown + ": defines the label `" + label + "`, jumped to " + std::to_string(jumps) + " time" + (jumps == 1 ? "" : "s");
    }
    if (std::all_of(w.text.begin(), w.text.end(), [](char ch) { return std::isdigit(uint8_t(ch)); })) {
        // Just the low eight bits are kept: for "321" that is 321 - 256 = 65, shown as 41 (65).
        const int value = std::atoi(w.text.c_str()) & 0xFF;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x", value);
        return shown + ": writes the byte " + hex + " (" + std::to_string(value) + ")";
    }
    if (const SourceWord* word = FindSourceWord(w.text)) {
        std::string text = shown;
        if (word->kind == WordKind::Colour)
            return text + ": sets the text colour to " + std::string(ColourName(word->number)) + " (colour " +
                   std::to_string(word->number) + "); `on` after it adds a background";
        if (word->kind == WordKind::Compare) {
            text += ": a privilege test, `" + w.text + " LEVEL [ACTION]`: the rest of the line for callers whose level "
                    "compares so with LEVEL";
            // kNoCode means this comparison has no code of its own to test with, and the list of
            // classes is then left out.
            const Op shown = CompareForms(CompareOp(word->number)).show[0];
            // Looks for the LEVEL that follows in the same bracket. Its first letter, in upper
            // case, stands for the class; a word with a slash defines a label and is passed over.
            for (const Word& next : words)
                if (next.bracket == w.bracket && next.index == w.index + 1 && shown != kNoCode && !next.text.empty() &&
                    next.text[0] != '/')
                    text += "\n\n`" + next.text + "`: passes for " +
                            LevelsPassing(DisplayCodeOf(shown), char(std::toupper(uint8_t(next.text[0]))));
            return text;
        }
        // A word that writes a code may bring fixed arguments, which are shown after the code's
        // bytes in the order they are written.
        if (word->op != kNoCode) {
            const DisplayCode& code = DisplayCodeOf(word->op);
            std::string bytes = HexBytes(code.bytes);
            if (!word->args.empty()) bytes += " " + HexBytes(word->args);
            return text + ": " + std::string(code.meaning) + "\n\nwrites `" + bytes + "`";
        }
        return text + ": a word of the compiler's own (it writes no code of the board's)";
    }
    for (const TestFormWord& t : TestFormWords())
        if (w.text.size() == 1 + t.suffix.size() && w.text.substr(1) == t.suffix) {
            // The code is followed by one byte, the class letter in upper case, whichever case the
            // source uses.
            const DisplayCode& code = DisplayCodeOf(t.op);
            char upper = char(std::toupper(uint8_t(w.text[0])));
            return shown + ": " + std::string(code.meaning) + "\n\nwrites `" + HexBytes(code.bytes) + " " +
                   HexBytes(std::string(1, upper)) + "`; passes for " + LevelsPassing(code, upper);
        }
    // A label reference.
    for (const Word& o : words)
        if (o.defines == w.text)
            return shown + ": the label `" + w.text + "`, defined on line " +
                   std::to_string(PositionOf(doc.text, o.from)["line"].get<int>() + 1);
    // Words of no known kind end here as well, so a misspelt command is described as an undefined
    // label.
    return shown + ": the label `" + w.text + "`, defined nowhere in this file";
}

// ---- the requests

// The open document a request is about (a request without one is a
// parameter error: at() throws); nullptr for one the editor has not opened.
Document* DocumentOf(const json& params) {
    // The pointer leads into the map. Opening other documents leaves it valid; closing this one
    // does not.
    const auto found = documents.find(params.at("textDocument").at("uri").get<std::string>());
    return found == documents.end() ? nullptr : &found->second;
}

// A position that is missing or of the wrong type throws here, and the main loop turns that into
// an invalid-parameters answer.
size_t OffsetOfParams(const Document& doc, const json& params) {
    const json& p = params.at("position");
    return OffsetOf(doc.text, p.at("line").get<int>(), p.at("character").get<int>());
}

// The word a request's position is on, in its open document: nullptr for a
// document not open or a position on no bracket word.
struct Cursor {
    Document* doc = nullptr;
    std::vector<Word> words;
    // Points into words above. Returning a Cursor by value keeps it valid, since moving a vector
    // leaves its elements where they are; a copy's pointer would still lead into the original's
    // words.
    const Word* word = nullptr;
};

Cursor CursorOf(const json& params) {
    Cursor c;
    c.doc = DocumentOf(params);
    if (!c.doc) return c;
    c.words = WordsOf(c.doc->text);
    c.word = WordAt(c.words, OffsetOfParams(*c.doc, params));
    return c;
}

json Hover(const json& params) {
    const Cursor c = CursorOf(params);
    // A null result is the protocol's way of saying there is nothing to show, and not an error.
    if (!c.word) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", HoverOfWord(*c.doc, c.words, *c.word)}}},
            {"range", RangeOf(c.doc->text, c.word->from, c.word->to)}};
}

// A label defined twice is listed once, at the place of its first definition.
std::vector<std::string> LabelsOf(const std::vector<Word>& words) {
    std::vector<std::string> labels;
    for (const Word& w : words)
        if (!w.defines.empty() && std::find(labels.begin(), labels.end(), w.defines) == labels.end())
            labels.push_back(w.defines);
    return labels;
}

// kind is a number from the protocol's list of completion kinds, from which the editor picks an
// icon: 14 keyword, 16 colour, 17 file, 18 reference, 24 operator.
json Item(const std::string& label, int kind, const std::string& detail) {
    return {{"label", label}, {"kind", kind}, {"detail", detail}};
}

// What may be typed at the cursor: every word after "[", the operators after
// iftime, labels after goto and jump, file names after include, link and display.
json Completion(const json& params) {
    Document* doc = DocumentOf(params);
    json items = json::array();
    if (!doc) return items;
    const size_t at = OffsetOfParams(*doc, params);
    // The search starts one byte before the cursor, so a "[" right after it is not taken for the
    // bracket being typed in.
    const size_t open = doc->text.rfind('[', at == 0 ? 0 : at - 1);
    // A "]" between that bracket and the cursor means the cursor is in plain text. With no "]" at
    // all find gives npos, which is larger than any offset, and the bracket counts as open.
    if (open == std::string::npos || at == 0 || doc->text.find(']', open) < at) return items;
    std::vector<std::string> before;  // the bracket's words up to the cursor
    for (size_t i = open + 1; i < at;) {
        while (i < at && PartsWords(doc->text[i])) ++i;
        const size_t start = i;
        while (i < at && !PartsWords(doc->text[i])) ++i;
        if (i > start) before.push_back(LowerCase(doc->text.substr(start, i - start)));
    }
    // After a separator the user is beginning a new word; otherwise the last entry of before is
    // the one half typed.
    const bool newWord = at > open + 1 && PartsWords(doc->text[at - 1]);
    // The word before the one being typed chooses the list. "[goto " and "[goto me" both give
    // "goto", the first as the last word, the second as the last but one. "[go" has no word before
    // it, gives "" and leads to the full list.
    const std::string previous = newWord && !before.empty() ? before.back() : before.size() > 1 ? before[before.size() - 2] : "";
    if (previous == "iftime") {
        for (int op = 1; op <= 6; ++op)  // [iftime]'s operators, numbered from 1
            items.push_back(Item(std::string(TimeOperatorName(op)), 24, "compares the time now with the time given"));
    } else if (previous == "goto" || previous == "jump") {
        for (const std::string& label : LabelsOf(WordsOf(doc->text))) items.push_back(Item(label, 18, "a label of this file"));
    } else if (previous == "include" || previous == "copy" || previous == "link" || previous == "display" ||
               previous == "onexit") {
        // [include] and [copy] get the name with its extension, the others without: "menu.bbs" is
        // offered as "menu" after link. Definition tries the endings when it follows such a name.
        for (const std::string& name : FolderEntries(FolderOf(doc->path))) {
            const std::string extension = LowerExtension(name);
            if (extension == ".mec" || extension == ".bbs" || extension == ".ans" || extension == ".inc" || extension == ".txt")
                items.push_back(Item(previous == "include" || previous == "copy" ? name : name.substr(0, name.size() - extension.size()),
                                     17, "a file in this folder"));
        }
    } else {
        for (const SourceWord& word : AllSourceWords()) {
            const std::string detail = word.kind == WordKind::Colour ? "the colour " + std::string(ColourName(word.number))
                                       : word.op != kNoCode         ? std::string(DisplayCodeOf(word.op).meaning)
                                                                    : "a word of the compiler's own";
            items.push_back(Item(std::string(word.name), word.kind == WordKind::Colour ? 16 : 14, detail));
        }
    }
    return items;
}

json LocationOf(const Document& doc, size_t from, size_t to) { return {{"uri", doc.uri}, {"range", RangeOf(doc.text, from, to)}}; }

// The start of a file, as a range.
json FileStart() { return {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}; }

json Definition(const json& params) {
    const Cursor c = CursorOf(params);
    if (!c.word) return nullptr;
    const Word& w = *c.word;
    // A file an [include], [copy], [link] or [display] names.
    if (w.index == 1) {
        // Cut from the document and not taken from w.text, which is in lower case, because host
        // file names may depend on case.
        const std::string name = c.doc->text.substr(w.from, w.to - w.from);
        std::string host;
        if (w.verb == "include" || w.verb == "copy")
            host = SourceHostPath(w.verb == "include" ? SourceRole::Include : SourceRole::Copy, c.doc->path, name);
        // The source is tried before the compiled file, so [link menu] opens menu.mec when there
        // is one, then menu.bbs; the empty ending is for a name that already has its extension.
        if (w.verb == "link" || w.verb == "display")
            for (const char* ending : {".mec", ".bbs", ""})
                if (const std::string tried = ResolveDosPathIn(FolderOf(c.doc->path), name + ending); IsRegularFile(tried)) {
                    host = tried;
                    break;
                }
        // With no file found, the word is still looked up as a label below.
        if (!host.empty()) return {{"uri", UriOfPath(host)}, {"range", FileStart()}};
    }
    // LabelOf makes this work from both ends: on a jump it is the word itself, on "[/menu]" it is
    // "menu". The first definition wins.
    for (const Word& o : c.words)
        if (o.defines == LabelOf(w)) return LocationOf(*c.doc, o.from, o.to);
    return nullptr;
}

json References(const json& params) {
    const Cursor c = CursorOf(params);
    json found = json::array();
    if (!c.word) return found;
    const std::string& label = LabelOf(*c.word);
    // Without this, a request on a command such as "goto" would list each of its uses as if it
    // were a label.
    if (!IsLabelWord(label)) return found;
    // A client that sends no context gets the definitions too.
    const bool withDefinition = params.value("context", json::object()).value("includeDeclaration", true);
    for (const Word& o : c.words) {
        // In "[label menu]" the word "menu" defines the label and also equals it, so it is settled
        // as a definition first; otherwise it would slip back in as a use when declarations are
        // not wanted.
        const bool definition = o.defines == label;
        if ((definition && withDefinition) || (!definition && o.text == label && IsLabelWord(o.text)))
            found.push_back(LocationOf(*c.doc, o.from, o.to));
    }
    return found;
}

json Symbols(const json& params) {
    Document* doc = DocumentOf(params);
    json symbols = json::array();
    if (!doc) return symbols;
    for (const Word& w : WordsOf(doc->text)) {
        std::string name;
        int kind = 0;
        // 20 and 2 are the protocol's symbol kinds named beside them. A label's name comes out in
        // lower case, an include's as written.
        if (!w.defines.empty()) name = w.defines, kind = 20;  // key
        else if (w.index == 1 && w.verb == "include") name = "include " + doc->text.substr(w.from, w.to - w.from), kind = 2;  // module
        if (name.empty()) continue;
        const json range = RangeOf(doc->text, w.from, w.to);
        symbols.push_back({{"name", name}, {"kind", kind}, {"range", range}, {"selectionRange", range}});
    }
    return symbols;
}

json CodeLens(const json& params) {
    Document* doc = DocumentOf(params);
    json lenses = json::array();
    if (!doc) return lenses;
    // Just the length of the extension is used, to cut it off: "/board/menu.mec" gives "menu.bbs".
    // CompileSaved builds its output path in the same way, so the title names the file that gets
    // written.
    const std::string output = BaseName(doc->path.substr(0, doc->path.size() - LowerExtension(doc->path).size()) + ".bbs");
    lenses.push_back({{"range", FileStart()},
                      {"command", {{"title", "Compile to " + output}, {"command", kCompileCommand}, {"arguments", {doc->uri}}}}});
    return lenses;
}

// The file as saved, compiled to its .bbs as tallowmire-mecca does; what
// it says, as a message to show.
std::string CompileSaved(const std::string& uri) {
    const std::string path = PathOfUri(uri);
    std::string saved;
    std::string said;
    // The file holds code page 437, so the buffer is converted before the two are compared;
    // comparing UTF-8 with it would report changes for each accented letter. A document not open,
    // or a file that cannot be read, just gets no such note.
    if (const auto open = documents.find(uri); open != documents.end() && ReadRegularFile(path, saved).Done() &&
                                               EditorTextToCp437(open->second.text) != saved)
        said = "the buffer has unsaved changes: compiled the file as saved. ";
    MeccaRun run;
    const CompiledDisplay compiled = CompileMeccaFile(run, path);
    for (const MeccaMessage& m : compiled.messages) said += FormatMessage(m) + "\n";
    // Returns before anything is written, so an earlier .bbs stays as it was.
    if (HasErrors(compiled)) return said + "not compiled";
    const std::string output = path.substr(0, path.size() - LowerExtension(path).size()) + ".bbs";
    if (const FileResult written = ReplaceFile(output, compiled.bytes); written.outcome != FileResult::Outcome::Done)
        return said + "cannot write " + output + ": " + written.why;
    return said + "compiled to " + output;
}

json Capabilities() {
    // Each feature announced here needs its branch in Request, or the editor would call it and get
    // "no method". Sync kind 2 asks for changes as ranges, which ApplyChange replaces one by one.
    return {{"capabilities",
             {{"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", true}}},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", {"[", " "}}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"codeLensProvider", json::object()},
              {"executeCommandProvider", {{"commands", {kCompileCommand}}}}}},
            {"serverInfo", {{"name", "tallowmire-mecca"}}}};
}

// A change from the editor: the whole text, or a range replaced.
void ApplyChange(Document& doc, const json& change) {
    if (!change.contains("range")) {
        doc.text = change.at("text").get<std::string>();
        return;
    }
    const json& range = change["range"];
    // Both ends are worked out before the text is touched, since they refer to the text as it was.
    // Positions past a line's end are clamped by OffsetOf.
    const size_t from = OffsetOf(doc.text, range["start"]["line"].get<int>(), range["start"]["character"].get<int>());
    const size_t to = OffsetOf(doc.text, range["end"]["line"].get<int>(), range["end"]["character"].get<int>());
    // An end before the start counts as an empty range, so the text is inserted at from; without
    // the max the subtraction would wrap around to a huge length.
    doc.text.replace(from, std::max(from, to) - from, change.at("text").get<std::string>());
}

// One notification: documents opened, changed, closed; exit.
bool Notification(Connection& c, const std::string& method, const json& params) {
    // False tells the main loop to end the server. This comes before the check for initialized, so
    // exit works at any time.
    if (method == "exit") return false;
    // A notification gets no answer, so those that come too early, and unknown ones further down,
    // are passed over in silence.
    if (method == "initialized" || !initialized) return true;
    if (method == "textDocument/didOpen") {
        const json& item = params.at("textDocument");
        Document doc{item.at("uri").get<std::string>(), PathOfUri(item.at("uri").get<std::string>()),
                     item.at("text").get<std::string>(), item.value("version", 0)};
        // Opening a URI that is already open replaces its entry.
        documents[doc.uri] = doc;
        PublishDiagnostics(c, documents[doc.uri]);
    } else if (method == "textDocument/didChange") {
        Document* doc = DocumentOf(params);
        if (!doc) return true;
        // The order counts: each change's positions refer to the text the one before it left. The
        // compile comes once, after the last.
        for (const json& change : params.at("contentChanges")) ApplyChange(*doc, change);
        doc->version = params["textDocument"].value("version", doc->version);
        PublishDiagnostics(c, *doc);
    } else if (method == "textDocument/didClose") {
        if (Document* doc = DocumentOf(params)) {
            // The empty list clears the marks from the editor. It is sent before the erase because
            // doc points at the entry that goes away.
            Notify(c, "textDocument/publishDiagnostics", {{"uri", doc->uri}, {"diagnostics", json::array()}});
            documents.erase(doc->uri);
        }
    } else if (method == "textDocument/didSave") {
        // The text is the same as before, but the compile reads the included files anew and so
        // notices what has changed in them.
        if (Document* doc = DocumentOf(params)) PublishDiagnostics(c, *doc);
    }
    return true;
}

// Sends one answer on each path that does not throw; an exception leaves before the answer is sent
// and is answered by the main loop. initialize stands before both checks, since it is what opens
// the rest.
void Request(Connection& c, const json& id, const std::string& method, const json& params) {
    if (method == "initialize") {
        initialized = true;
        return Respond(c, id, Capabilities());
    }
    if (!initialized) return Fail(c, id, kServerNotInitialized, "the server is not initialized yet");
    if (shutDown) return Fail(c, id, kInvalidRequest, "the server is shut down");
    if (method == "shutdown") {
        shutDown = true;
        return Respond(c, id, nullptr);
    }
    if (method == "textDocument/hover") return Respond(c, id, Hover(params));
    if (method == "textDocument/completion") return Respond(c, id, Completion(params));
    if (method == "textDocument/definition") return Respond(c, id, Definition(params));
    if (method == "textDocument/references") return Respond(c, id, References(params));
    if (method == "textDocument/documentSymbol") return Respond(c, id, Symbols(params));
    if (method == "textDocument/codeLens") return Respond(c, id, CodeLens(params));
    if (method == "workspace/executeCommand") {
        // The tests run from left to right, so arguments is looked into after it is known to be
        // there, and its first element after it is known to exist.
        if (params.value("command", "") != kCompileCommand || !params.contains("arguments") || params["arguments"].empty() ||
            !params["arguments"][0].is_string())
            return Fail(c, id, kInvalidParams, "the command is tallowmire.compile with the file's URI");
        const std::string said = CompileSaved(params["arguments"][0].get<std::string>());
        // The text goes out twice: as a message the editor shows and as the command's result.
        Notify(c, "window/showMessage", {{"type", said.find("error") != std::string::npos ? 1 : 3}, {"message", HostText(said)}});
        return Respond(c, id, said);
    }
    Fail(c, id, kMethodNotFound, "no method " + method);
}

}  // namespace

std::string EditorTextToCp437(const std::string& text, std::vector<size_t>* unknownAt) {
    // Built once, on the first call, by turning the decoding table around.
    static const std::map<char32_t, uint8_t> bytes = [] {
        std::map<char32_t, uint8_t> map;
        // Runs downwards, so if two bytes stand for the same character, the lower one is written
        // last and stays.
        for (int b = 255; b >= 0; --b) map[Cp437ToUnicode[b]] = uint8_t(b);
        for (int b = 0; b < 0x20; ++b) map[char32_t(b)] = uint8_t(b);  // the control characters themselves
        map[0x7F] = 0x7F;
        map[0xA0] = 0xFF;
        return map;
    }();
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // ASCII bytes are copied as they are and skip the table, line ends among them, so the line
        // numbers the compiler reports also hold for the editor's text.
        if (uint8_t(text[at]) < 0x80) {
            out += text[at++];
            continue;
        }
        size_t length;
        // "é" takes two bytes in UTF-8, C3 A9, and becomes the single byte 82.
        const char32_t cp = CodePointAt(text, at, length);
        if (const auto found = bytes.find(cp); found != bytes.end()) {
            out += char(found->second);
        } else {
            // One "?" for each character that has no byte, its offset noted for the diagnostics. A
            // byte that is no UTF-8 arrives as U+FFFD and is treated the same way.
            out += '?';
            if (unknownAt) unknownAt->push_back(at);
        }
        at += length;
    }
    return out;
}

// Returns the process's exit status: 0 if the client asked for a shutdown first, else 1, whether
// the end came by exit, by the end of input or by a failed write.
int RunLanguageServer(int in, int out) {
    signal(SIGPIPE, SIG_IGN);  // an editor gone: writes fail, the server ends
    Connection c{in, out, "", false};
    // Goes to standard error because standard output may be carrying the protocol, where a stray
    // line would break the framing.
    std::fprintf(stderr, "tallowmire-mecca: language server for MECCA on standard input and output\n");
    for (std::string body; !c.ended;) {
        const Framed framed = ReadMessage(c, body);
        if (framed == Framed::End) break;
        if (framed == Framed::TooLong) {
            Fail(c, nullptr, kInvalidRequest, "a message over 64 MiB (its Content-Length): refused");
            continue;
        }
        if (framed == Framed::Malformed) {
            Fail(c, nullptr, kParseError, "a header without a Content-Length");
            continue;
        }
        // With exceptions turned off a syntax error gives a discarded value, which is tested next.
        // A JSON array is refused there too, so batches are not taken.
        const json message = json::parse(body, nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            Fail(c, nullptr, kParseError, "a message that is no JSON object");
            continue;
        }
        const std::string method = message.contains("method") && message["method"].is_string() ? message["method"].get<std::string>() : "";
        const json params = message.value("params", json::object());
        // The id alone decides whether an answer is owed, which is why each handler below sends
        // its error just for requests.
        const bool request = message.contains("id");
        // Keeps a failure within its message: the loop goes on with the next one.
        try {
            if (!request) {
                if (!Notification(c, method, params)) return shutDown ? 0 : 1;
                continue;
            }
            if (method.empty()) {
                Fail(c, message["id"], kInvalidRequest, "a request without a method");
                continue;
            }
            Request(c, message["id"], method, params);
        } catch (const json::exception& bad) {  // a field missing or of the wrong type
            if (request) Fail(c, message["id"], kInvalidParams, std::string("bad parameters: ") + bad.what());
        } catch (const std::exception& failure) {
            if (request) Fail(c, message["id"], kRequestFailed, failure.what());
            std::fprintf(stderr, "tallowmire-mecca: %s\n", HostText(failure.what()).c_str());
        }
    }
    return shutDown ? 0 : 1;
}
