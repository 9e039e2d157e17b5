// Writes the Vim and Neovim syntax file for MECCA from the word table, so
// that the editor's word lists are the compiler's: colours, data, flow and
// tests by kind, labels, comments, "[[" and text.
// Usage: mecca_syntax OUT.vim
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mecca/DisplayCodes.h"
#include "mecca/SourceWords.h"

namespace {

// The group a word is highlighted in, by what it does.
std::string GroupOf(const SourceWord& word) {
    switch (word.kind) {
    case WordKind::Colour: case WordKind::Bright: case WordKind::Dim: case WordKind::Steady: case WordKind::Foreground:
    case WordKind::Background: case WordKind::On: case WordKind::Save: case WordKind::Restore: case WordKind::Load:
        return "meccaColour";
    case WordKind::Comment: return "meccaCommentWord";
    case WordKind::Label: case WordKind::Goto: case WordKind::Include: case WordKind::Copy: return "meccaFlow";
    case WordKind::Compare: case WordKind::Acs: case WordKind::IfTime: return "meccaTest";
    default: break;
    }
    if (word.op == kNoCode) return "meccaFlow";
    const DisplayCode& code = DisplayCodeOf(word.op);
    const std::string meaning(code.meaning);
    if (meaning.find("the rest of the line") != std::string::npos || meaning.find("the rest of the file") != std::string::npos ||
        meaning.find("skips") != std::string::npos || meaning.find("tests") != std::string::npos)
        return "meccaTest";
    const uint8_t lead = uint8_t(code.bytes[0]);
    if (lead == 0x06 || (lead == 0x17 && meaning.rfind("the ", 0) == 0)) return "meccaData";
    if (word.op == Op::Blink) return "meccaColour";
    return "meccaFlow";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mecca_syntax OUT.vim\n");
        return 2;
    }
    std::map<std::string, std::vector<std::string>> groups;
    for (const SourceWord& word : AllSourceWords()) groups[GroupOf(word)].emplace_back(word.name);
    std::ofstream out(argv[1], std::ios::binary);
    out << "\" Vim syntax file\n"
           "\" Language: MECCA, the Maximus display file language (written by mecca_syntax from\n"
           "\"           the compiler's word table: do not edit)\n"
           "if exists('b:current_syntax')\n  finish\nendif\n\n"
           "syn case ignore\n"
           "syn iskeyword @,48-57,_\n"
           "\" Text is everything outside brackets; [[ is a [ of the text.\n"
           "syn match meccaEscape \"\\[\\[\"\n"
           "syn region meccaComment matchgroup=meccaDelimiter start=\"\\[\\s*comment\\>\" end=\"\\]\"\n"
           "syn region meccaBracket matchgroup=meccaDelimiter start=\"\\[\\[\\@!\" end=\"\\]\" "
           "contains=meccaColour,meccaData,meccaFlow,meccaTest,meccaLevelTest,meccaLabel,meccaNumber\n"
           "syn match meccaLabel contained \"/\\k\\+\"\n"
           "syn match meccaNumber contained \"\\<\\d\\+\\>\"\n"
           "syn match meccaLevelTest contained \"\\<\\k\\(below\\|equal\\|file\\|line\\|xclude\\)\\>\"\n";
    for (const auto& [group, words] : groups) {
        std::string line;
        for (const std::string& word : words) {
            if (line.size() + word.size() > 100) {
                out << "syn keyword " << group << " contained" << line << "\n";
                line.clear();
            }
            line += " " + word;
        }
        if (!line.empty()) out << "syn keyword " << group << " contained" << line << "\n";
    }
    out << "\nhi def link meccaDelimiter Delimiter\n"
           "hi def link meccaEscape SpecialChar\n"
           "hi def link meccaComment Comment\n"
           "hi def link meccaCommentWord Comment\n"
           "hi def link meccaColour Type\n"
           "hi def link meccaData Identifier\n"
           "hi def link meccaFlow Statement\n"
           "hi def link meccaTest Conditional\n"
           "hi def link meccaLevelTest Conditional\n"
           "hi def link meccaLabel Label\n"
           "hi def link meccaNumber Number\n"
           "\nlet b:current_syntax = 'mecca'\n";
    return out ? 0 : 1;
}
