#include "bulletin/CheckBulletin.h"

#include "board/Player.h"
#include "bulletin/BulletinFile.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "mecca/DisplayCodes.h"

namespace {

constexpr int kLastColumn = 80;

// What a code shows can be counted only where it stays on its line and
// shows text: colours, tabs, packed runs of glyphs and the caller's data.
bool Countable(std::string_view bytes, const Caller& caller) {
    for (size_t i = 0; i < bytes.size();) {
        const std::string_view rest = bytes.substr(i);
        const uint8_t first = uint8_t(rest[0]);
        const DisplayCode* code = FindDisplayCode(rest);
        if (first == 0x1B) return false;  // a raw escape sequence may move the cursor
        if (!code) {
            ++i;
            continue;
        }
        std::string shown;
        const bool fine = code->op == Op::Colour || code->op == Op::Blink || code->op == Op::Tab ||
                          (code->op == Op::Run && rest.size() >= 3 && uint8_t(rest[1]) > 0x1F) ||
                          CallerText(caller, code->op, shown);
        if (!fine) return false;
        i += std::max<size_t>(1, DisplayCodeLength(*code, rest));
    }
    return true;
}

struct Shown {
    bool countable = true;
    int cells = 0;  // how far the cursor went from column 1
};

// Source text compiled and played to the sample caller from column 1.
Shown Play(const std::string& source, const BoardOptions& options) {
    MeccaRun run;
    const CompiledDisplay display = CompileMeccaText(run, "line", source);
    if (!Countable(display.bytes, options.caller)) return {false, 0};
    Console console;
    PlayDisplay(console, DisplayBytes("line", display.bytes), options);
    return {true, (console.row - 1) * kLastColumn + console.column - 1};
}

// "[user] shows 13 characters, typed as 6" for every bracket whose cells
// differ from what was typed for it.
std::string TokenWidths(const std::string& text, const BoardOptions& options) {
    std::string said;
    for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == '[') {
            ++at;
            continue;
        }
        const size_t end = text.find(']', at);
        if (end == std::string::npos) break;
        const std::string token = text.substr(at, end - at + 1);
        const Shown shown = Play(token, options);
        if (shown.countable && shown.cells != int(token.size()))
            said += (said.empty() ? "" : ", ") + token + " shows " + std::to_string(shown.cells) + " characters, typed as " +
                    std::to_string(token.size());
        at = end;
    }
    return said;
}

// The file line of each body line: they stand just above the bottom border.
int FirstBodyFileLine(const Session& session) {
    std::string bytes;
    if (!ReadRegularFile(ResolveDosPath(session.options.outputPath), bytes).Done()) return 0;
    const std::string bottom = session.options.lineColourToken + session.options.borderBottom;
    int line = 1, bottomLine = 0;
    for (size_t start = 0; start < bytes.size(); ++line) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        if (bytes.compare(start, end - start, bottom) == 0) bottomLine = line;
        start = end + 2;
    }
    return bottomLine ? bottomLine - int(session.body.size()) : 0;
}

}  // namespace

std::vector<std::string> CheckBulletin(const Session& session) {
    const BulletinOptions& o = session.options;
    std::vector<std::string> said;
    MeccaRun run;
    const CompiledDisplay whole = CompileMeccaFile(run, o.outputPath);
    // Said once: what the compiler on the terminal said already is not repeated.
    for (const MeccaMessage& m : whole.messages)
        if (session.compilerSaid.find(FormatMessage(m)) == std::string::npos) said.push_back("tallowmire: " + FormatMessage(m));
    BoardOptions sample;
    sample.caller.now = time(nullptr);
    const int firstLine = FirstBodyFileLine(session);
    for (size_t i = 0; i < session.body.size(); ++i) {
        const std::string& text = session.body[i];
        if (text.find('[') == std::string::npos && text.find('\t') == std::string::npos) continue;
        const std::string where = "tallowmire: body line " + std::to_string(i + 1) +
                                  (firstLine ? " (file line " + std::to_string(firstLine + int(i)) + ")" : "");
        const Shown shown = Play(BodyLine(o, text), sample);
        if (!shown.countable) {
            said.push_back(where + ": the right border's column cannot be known for the sample caller "
                                   "(a token there moves the cursor, waits, tests or shows another file)");
        } else if (shown.cells > kLastColumn) {
            const std::string widths = TokenWidths(text, sample);
            said.push_back(where + ": the right border is pushed to column " + std::to_string(shown.cells) +
                           " for the sample caller" + (widths.empty() ? "" : " (" + widths + ")"));
        }
    }
    return said;
}
