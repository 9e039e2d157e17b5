#include "mecca/SourceLines.h"

#include <vector>

namespace {

// A piece of a source line: text bytes, "[[", or a whole bracket.
struct Piece {
    std::string text;
    bool bracket = false;
};

// Where a line may end, and how: at the piece's start ("[" CR LF "]"
// before it), or inside the bracket (its own "[]" or one of its blanks).
enum class Break { None, Before, Inside };

std::vector<Piece> PiecesOf(const std::string& line) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '[' && i + 1 < line.size() && line[i + 1] == '[') {
            pieces.push_back({"[[", false});
            i += 2;
        } else if (line[i] == '[') {
            const size_t close = line.find(']', i);
            const size_t end = close == std::string::npos ? line.size() : close + 1;
            pieces.push_back({line.substr(i, end - i), true});
            i = end;
        } else {
            pieces.push_back({line.substr(i, 1), false});
            ++i;
        }
    }
    return pieces;
}

// A bracket broken at blanks, each line within limit where its words allow
// (the first within room, else at its first blank), or an empty one opened.
void BreakInside(std::string& bracket, size_t room, size_t limit) {
    if (bracket == "[]") {
        bracket = "[\r\n]";
        return;
    }
    for (size_t start = 0; bracket.size() - start > room;) {
        size_t blank = bracket.rfind(' ', std::min(start + room, bracket.size() - 1));
        if (blank == std::string::npos || blank <= start) blank = bracket.find(' ', start + 1);
        if (blank == std::string::npos) return;
        bracket.replace(blank, 1, "\r\n");
        start = blank + 2;
        room = limit;
    }
}

std::string ShortLines(const std::string& line, size_t limit) {
    const std::vector<Piece> pieces = PiecesOf(line);
    std::string out;
    size_t lineStart = 0;                  // in out
    size_t lastBreak = std::string::npos;  // out position of the last place "[" CR LF "]" may go
    size_t lastBlank = std::string::npos;  // ... of the last blank between a bracket's words
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece piece = pieces[k];
        if (k > 0) {
            const Piece& before = pieces[k - 1];
            // A run of equal bytes stays whole; "[[" is never part of one.
            const bool texts = !piece.bracket && !before.bracket && (piece.text != before.text || piece.text == "[[");
            if (texts || (piece.bracket && before.bracket)) lastBreak = out.size();
        }
        if (out.size() - lineStart + piece.text.size() + 1 > limit) {  // room for a "[" that breaks it
            const bool atBlank = lastBlank != std::string::npos && lastBlank > lineStart &&
                                 (lastBreak == std::string::npos || lastBlank > lastBreak);
            if (atBlank) {  // between the words of a bracket already written
                out.replace(lastBlank, 1, "\r\n");
                lineStart = lastBlank + 2;
            } else if (lastBreak != std::string::npos && lastBreak > lineStart) {
                out.insert(lastBreak, "[\r\n]");
                lineStart = lastBreak + 3;
            }
            lastBreak = lastBlank = std::string::npos;
            const size_t length = out.size() - lineStart;
            if (piece.bracket && length + piece.text.size() > limit)
                BreakInside(piece.text, limit > length ? limit - length : 0, limit);
        }
        out += piece.text;
        if (const size_t end = piece.text.rfind('\n'); end != std::string::npos) {
            lineStart = out.size() - (piece.text.size() - end - 1);
            lastBreak = lastBlank = std::string::npos;
        }
        if (piece.bracket)
            if (const size_t blank = piece.text.rfind(' '); blank != std::string::npos && blank > 0)
                lastBlank = out.size() - piece.text.size() + blank;
    }
    return out;
}

}  // namespace

std::string WithShortLines(const std::string& source, size_t limit) {
    std::string out;
    out.reserve(source.size() + source.size() / 32);
    for (size_t start = 0; start < source.size();) {
        size_t end = source.find("\r\n", start);
        const bool ended = end != std::string::npos;
        if (!ended) end = source.size();
        out += end - start > limit ? ShortLines(source.substr(start, end - start), limit) : source.substr(start, end - start);
        if (ended) out += "\r\n";
        start = ended ? end + 2 : end;
    }
    return out;
}
