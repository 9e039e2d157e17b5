// The MECCA compiler: a source file (.mec) to the display file (.bbs) the
// board plays, byte for byte as the Maximus compiler writes it, with its
// messages tied to the source lines they are about.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The compiler's limits on labels: how many one compile holds, how many
// references one label may have before it is defined, and the furthest
// offset a jump's five digits can name.
constexpr size_t kMeccaLabelLimit = 1000;
constexpr size_t kMeccaForwardLimit = 149;
constexpr size_t kMeccaLabelOffsetLimit = 99999;
// A jump's offset is written as this many digits (the limit above is the
// largest they hold).
constexpr size_t kMeccaLabelDigits = 5;

struct MeccaMessage {
    std::string file;  // the source as named, or an included file as it was opened
    int line = 0;      // 0: about the file itself, not a line of it
    bool error = false;  // the real compiler counts errors; warnings it only prints
    std::string text;
    // For a message in an included file: each [include] that brought it in,
    // outermost first (file and line), as gcc's "In file included from".
    std::vector<std::pair<std::string, int>> includedFrom;
    // What the host said, beside the real compiler's words (the file tried
    // and why it failed): a "note:" line after the message.
    std::string cause;
};

// From offset on, the bytes come from that line of that file.
struct SourceMark {
    uint32_t offset, file, line;
};

// A compiled display file, with where its bytes came from.
struct CompiledDisplay {
    std::string bytes;
    std::vector<MeccaMessage> messages;  // in the order of the source
    std::vector<SourceMark> marks;       // kept only when asked for
    std::vector<std::string> files;      // the names the marks refer to
    std::vector<std::string> read;       // the host paths [include] and [copy] looked at
};

bool HasErrors(const std::vector<MeccaMessage>& messages);
bool HasErrors(const CompiledDisplay& display);

// What carries over from one source file to the next in one run of the
// compiler: the colour [save] stored.
// What one compile reads at most: source text in all (the source, its
// includes and copies), and files opened (each include and copy each time).
constexpr size_t kMeccaSourceTextLimit = size_t(64) << 20;
constexpr size_t kMeccaFilesLimit = 10000;
// The largest display file: the compiler writes none larger, and the
// listing, the decompiler and the preview take none larger.
constexpr size_t kMeccaCompiledLimit = size_t(16) << 20;
inline constexpr const char kLargerThanAnyDisplay[] = "larger than 16 MiB, which no display file is";

struct MeccaRun {
    int savedColour = 0;
    bool keepMarks = false;  // note the source line of every byte
    // Compile no further than this many bytes of output (what a player can
    // reach): the rest is left out, and so are the label errors it might mend.
    size_t outputLimit = size_t(-1);
};

// The compiler reads no file itself: the source comes as text, and each
// [include] and [copy] from the loader its caller hands it, a plain function
// (mecca/SourceFiles has the one that reads the host's files).
enum class SourceRole : uint8_t { Include, Copy };

// What a loader found for a name. A file's identity (device and inode, or
// any pair that tells files apart; 0 and 0 for none) lets the compiler see a
// file that includes itself.
struct LoadedSource {
    bool found = false;
    std::string text;
    std::string host;  // where it is: handed back when it names files in turn
    uint64_t device = 0, inode = 0;
    int error = 0;     // why it was not found: errno's value, where known
    std::string why;   // ... and in words
};

// Text held in memory, as a loader gives it: no file of its own.
LoadedSource InMemory(std::string text);

// Finds name, named by the file at includerHost, in the role it has there.
// A file longer than limit bytes is read as limit + 1 of them at most (the
// compile's budget of source text; the compiler then stops on it).
using SourceLoader = LoadedSource (*)(SourceRole role, const std::string& includerHost, std::string_view name,
                                      size_t limit);

// A source to compile: its name (for messages and the names its includes go
// by) and what a loader gives for it.
struct MeccaSource {
    std::string name;
    LoadedSource file;
};

CompiledDisplay CompileMecca(MeccaRun& run, const MeccaSource& source, SourceLoader load);

// The loader that finds nothing: for a source that must reach no file.
LoadedSource NoFiles(SourceRole role, const std::string& includerHost, std::string_view name, size_t limit);

// What the compiler writes for n equal text bytes in a row: up to three as
// they are, more as runs (19, the byte, the count) of at most 255; a count of
// 10, 13 or 26, which the board would read as a line end or an end of file,
// one shorter after the byte itself.
std::string PackedRun(uint8_t byte, size_t n);

// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" for a message with no line.
std::string FormatMessage(const MeccaMessage& message);
// The message's lines as they are printed, each ending in a line end: one
// per [include] that brought its file in (gcc's "In file included from"),
// the message, and its cause as a note.
std::string FormatMessageLines(const MeccaMessage& message);
