// The MECCA compiler: a source file (.mec) to the display file (.bbs) the
// board plays, byte for byte as the Maximus compiler writes it, with its
// messages tied to the source lines they are about.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MeccaMessage {
    std::string file;  // the source as named, or an included file as it was opened
    int line = 0;      // 0: about the file itself, not a line of it
    bool error = false;  // the real compiler counts errors; warnings it only prints
    std::string text;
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
    std::vector<std::string> read;       // the host paths of the files [include] and [copy] read
};

bool HasErrors(const CompiledDisplay& display);

// What carries over from one source file to the next in one run of the
// compiler: the colour [save] stored.
struct MeccaRun {
    int savedColour = 0;
    bool keepMarks = false;  // note the source line of every byte
    // Compile no further than this many bytes of output (what a player can
    // reach): the rest is left out, and so are the label errors it might mend.
    size_t outputLimit = size_t(-1);
};

// Compiles the named source file. The name is a DOS path as the program
// resolves them (a host path passes as it is); [include] names are taken
// beside it, [copy] names from the current folder.
CompiledDisplay CompileMeccaFile(MeccaRun& run, const std::string& name);

// Compiles source text held in memory, named name for messages and [include].
CompiledDisplay CompileMeccaText(MeccaRun& run, const std::string& name, const std::string& text);

// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" for a message with no line.
std::string FormatMessage(const MeccaMessage& message);
