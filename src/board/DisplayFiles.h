// The display files the board shows: found by name as the board finds them
// (its endings in its order, letter case ignored), read, and for a MECCA
// source compiled in memory.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Files.h"
#include "host/Identity.h"
#include "mecca/Compiler.h"

struct DisplayFile {
    std::string name;      // for notes: as the display named it, or the command line
    std::string hostPath;  // where it was found
    // What the board plays (compiled.bytes), and for a .mec compiled in
    // memory what the compiler said, the source line of each byte and the
    // files its [include]s and [copy]s read.
    CompiledDisplay compiled;
    bool raw = false;      // .ans, .avt, .txt: shown as they are, no display codes
    bool caseFolded = false;  // found only by ignoring letter case (a board on Linux would not find it)
    // A file loaded by name: whose rights it was read with, and what it links
    // and shows is to be read with (bytes made in memory have none).
    std::optional<Identity> reader;
};

// What the board plays of a raw file: the bytes before a SAUCE record in its
// last 128 bytes, the comment block it announces, and a Ctrl-Z just before
// them. width and ice, when given, get the record's character width (0 for
// none) and its iCE colour flag.
std::string_view WithoutSauce(std::string_view bytes, int* width = nullptr, bool* ice = nullptr);

// Bytes held in memory as a display file of that name (also its host path).
DisplayFile DisplayBytes(const std::string& name, std::string bytes, bool raw = false);

// How a display file is read. A source is compiled only as far as a display
// can reach, unless wholeSource (a check wants every message); a raw file
// loses its SAUCE record unless keepSauce (a TTY caller's board shows it).
struct LoadOptions {
    bool wholeSource = false;
    bool keepSauce = false;
};

// A file named on the command line: a .mec is compiled in memory, .ans,
// .avt and .txt are raw, anything else is a compiled display file. Not
// Done when it cannot be read (why says why; a compiled file over 16 MiB
// is Refused).
FileResult LoadDisplayFile(const std::string& path, DisplayFile& file, LoadOptions how = {});

enum class NameFound { Found, Missing, OutsideRoot };

// A name a display gives ([display], [link], on-exit): with a drive letter or
// a leading backslash a DOS path; otherwise in root, or without a root in the
// nearest folder at or above from (the folder of the file that names it) in
// which it exists. The board's endings are tried in its order (.gbs, .bbs,
// .ans, .avt, .txt, the bare name), a .mec compiled where the .bbs is
// missing. A name that climbs out of root with ".." is OutsideRoot.
NameFound FindDisplayFile(const std::string& name, const std::string& root, const std::string& from, DisplayFile& file,
                          bool tty = false);
