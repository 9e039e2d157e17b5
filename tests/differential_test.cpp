// Random sources made from the word tables, through every part: compiled,
// listed, decompiled and compiled back, and played to the sample caller.
#include <gtest/gtest.h>

#include <random>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "board/Player.h"
#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "mecca/Decompiler.h"
#include "mecca/Listing.h"
#include "mecca/SourceWords.h"

namespace {

// A source of random lines: text, known words with arguments of the kinds
// they take, digit words, labels and jumps, stray brackets and bytes.
std::string RandomSource(std::mt19937& random) {
    const auto words = AllSourceWords();
    // Arguments are drawn without regard to the word they follow, so many brackets are wrong on
    // purpose; the compiler has to answer them with messages, not fail.
    const char* arguments[] = {"yellow", "blue", "lightred", "normal", "sysop/1a", "ge", "13:05", "5", "300",
                               "quit", "skip", "L1", "p", ",s", "|", "x.mec", "/", "goodbye"};
    const char* texts[] = {"Hello ", "----", "\xc4\xc4\xc4\xc4\xc4", "[[", "]", "\t", "a\x1a" "b", "  ", "1234567890",
                           "\x1b[[1;33m", "misc\\x ", "AAAAAAAAAAAAA"};
    // Shapes the board's own code reads in ways of its own: control bytes in
    // brackets, VT and FF before numbers, patterns and runs of every count,
    // codes whose argument is empty.
    const char* edges[] = {"[yel\x01low]", "[\x0b]", "[cls\x0c]", "[textsize \x0b5]", "[textsize \x0c9 \x0b7]",
                           "[iftime eq 2:\x0b6]", "[menu_cmd \x0b7]", "[link]\r\n", "[display] ", "[goto]",
                           "[filenew] zz", "[acs -]", "[setpriv q]", "[xpirein]32768 ", "[log][25]", "[27][yellow]",
                           "[9below]", "[0equal]"};
    // The table is taken by reference so that it stays an array and std::size can count it.
    const auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
    // Writes a length from 0 to 39, exactly that many pattern bytes, then a repeat count from 0 to
    // 255. A length of 3 may give [repeatseq][3]ab[7][200], where [7] is one byte of the pattern.
    const auto pattern = [&] {
        const unsigned length = random() % 40;
        std::string text = "[repeatseq][" + std::to_string(length) + "]";
        for (unsigned i = 0; i < length; ++i) text += random() % 4 ? std::string(1, char('a' + random() % 26)) : "[" + std::to_string(random() % 32) + "]";
        return text + "[" + std::to_string(random() % 256) + "]";
    };
    std::string source;
    // One to eight lines of up to five pieces each, so empty lines occur as well.
    const int lines = 1 + int(random() % 8);
    for (int line = 0; line < lines; ++line) {
        const int pieces = int(random() % 6);
        for (int i = 0; i < pieces; ++i) {
            // The values 3, 4 and 5 have no case of their own and reach default, so a third of the
            // pieces are words from the table.
            switch (random() % 9) {
            case 0: source += pick(texts); break;
            case 6: source += pick(edges); break;
            case 7: source += pattern(); break;
            // The repeated byte is x or a raw control byte, which may be a zero, CR or LF.
            case 8: source += "[repeat]" + std::string(1, char(random() % 2 ? 'x' : random() % 32)) + "[" + std::to_string(random() % 256) + "]"; break;
            // Numbers run to 299, so some do not fit in a byte.
            case 1: source += "[" + std::to_string(random() % 300) + "]"; break;
            // With only three label names, jumps often find their label, while missing and
            // repeated labels turn up too.
            case 2: source += random() % 2 ? "[goto L" + std::to_string(random() % 3) + "]"
                                           : "[/L" + std::to_string(random() % 3) + "]";
                break;
            default: {
                std::string bracket(words[random() % words.size()].name);
                for (int k = int(random() % 3); k > 0; --k) bracket += std::string(" ") + pick(arguments);
                // A word beginning with include or copy is replaced, arguments and all, by a plain
                // [cls].
                if (bracket.rfind("include", 0) == 0 || bracket.rfind("copy", 0) == 0) bracket = "cls";
                source += "[" + bracket + "]";
            }
            }
        }
        source += "\r\n";
    }
    return source;
}

// Lower-case pairs with one space between them, the form ListedBytes gathers, so the two strings
// compare directly. The casts keep bytes above 127 from giving a negative index where char is
// signed.
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char b : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[uint8_t(b) >> 4];
        hex += digits[uint8_t(b) & 15];
    }
    return hex;
}

// The bytes of a listing's rows ("OFFSET  HEX BYTES  MEANING"), in order:
// every byte listed once.
std::string ListedBytes(const std::string& listing) {
    std::string all;
    size_t start = 0;
    while (start < listing.size()) {
        const size_t end = listing.find('\n', start);
        const std::string line = listing.substr(start, end - start);
        // Two spaces end a column, while the hex bytes have one between them. In "0  16 01 10
        // text" the gaps are at 1 and 11, which leaves the eight characters "16 01 10".
        const size_t first = line.find("  "), second = line.find("  ", first + 2);
        EXPECT_NE(second, std::string::npos) << line;
        // The failure is already recorded; without a second gap there is no hex column to cut out.
        if (second == std::string::npos) return all;
        EXPECT_EQ(line.substr(0, first).find_first_not_of("0123456789"), std::string::npos) << line;
        all += (all.empty() ? "" : " ") + line.substr(first + 2, second - first - 2);
        start = end + 1;
    }
    return all;
}

// "t.mec:LINE: error: TEXT" or "... warning: ...", all on one line.
bool IsMessageLine(const std::string& text) {
    // Starts on the colon after the file name, and the loop steps on before it looks. For
    // "t.mec:12: error: x" it stops at 8, the colon after the number; stopping at 6 would mean
    // there were no digits.
    size_t at = 5;
    if (text.compare(0, 6, "t.mec:") != 0) return false;
    while (++at < text.size() && std::isdigit(uint8_t(text[at]))) {
    }
    return at > 6 && (text.compare(at, 9, ": error: ") == 0 || text.compare(at, 11, ": warning: ") == 0) &&
           text.find('\n') == std::string::npos;
}

}  // namespace

TEST(Differential, RandomSourcesThroughEveryPart) {
    // A fixed seed repeats the same sources on every run of a build. One more or one fewer draw in
    // RandomSource changes everything generated after it.
    std::mt19937 random(20261225);
    for (int n = 0; n < 400; ++n) {
        const std::string source = RandomSource(random);
        SCOPED_TRACE(source);
        MeccaRun run;
        const CompiledDisplay display = CompileMeccaText(run, "t.mec", source);
        // Messages are expected from such sources; only their shape and a positive line number are
        // checked.
        for (const MeccaMessage& m : display.messages) {
            EXPECT_TRUE(IsMessageLine(FormatMessage(m))) << FormatMessage(m);
            EXPECT_GT(m.line, 0) << FormatMessage(m);
        }
        EXPECT_EQ(ListedBytes(ListDisplay(display)), Hex(display.bytes));

        const std::string decompiled = DecompileDisplay(display.bytes);
        MeccaRun again;
        const CompiledDisplay back = CompileMeccaText(again, "t.mec", decompiled);
        EXPECT_EQ(back.bytes, display.bytes) << decompiled;
        EXPECT_TRUE(back.messages.empty()) << decompiled;

        Console console;
        BoardOptions options;
        // A set clock keeps codes that depend on the time from varying between runs.
        ParseMoment("2026-12-22 13:45:07", options.caller.now);
        const PlayResult played = PlayDisplay(console, DisplayBytes("t.bbs", display.bytes), options);
        for (const std::string& note : played.notes) EXPECT_EQ(note.find('\n'), std::string::npos) << note;
        // Stops at the first failing source, which the trace prints in full.
        if (HasFailure()) break;
    }
}

// Every code of the table cut short at every byte before its end, at the end
// of a file: listed, traced, played and decompiled without a crash, each
// byte listed once.
TEST(Differential, CodesCutShortAtTheEndOfAFile) {
    for (size_t i = 0; i < OperationCount(); ++i) {
        const DisplayCode& code = DisplayCodeOf(Op(i));
        // Builds one complete code: its own bytes, then a sample argument of the kind it takes.
        std::string whole(code.bytes);
        switch (code.args) {
        case CodeArgs::None: break;
        case CodeArgs::Byte: whole += "x"; break;
        case CodeArgs::TwoBytes: whole += "\x05\x06"; break;
        case CodeArgs::ThreeBytes: whole += "\x03\x05\x06"; break;
        case CodeArgs::FourBytes: whole += "\x01\x02\x03\x04"; break;
        case CodeArgs::Word: case CodeArgs::WordInLine: whole += "word "; break;
        case CodeArgs::ByteThenWord: whole += "xword "; break;
        case CodeArgs::Line: whole += "a line\r\n"; break;
        case CodeArgs::TwoThenLine: whole += "\x01\x02" "a line\r\n"; break;
        case CodeArgs::Colour: whole += "\x10\x8e"; break;
        case CodeArgs::Run: whole += "x\x05"; break;
        // Length 3, the pattern abc, count 2. The literal is split because a, b and c are hex
        // digits and would otherwise join the \x03 escape.
        case CodeArgs::RepeatPattern: whole += "\x03" "abc\x02"; break;
        case CodeArgs::NextCode: whole += "\x08\x05\x06"; break;              // a [locate] after it
        case CodeArgs::FiveCodes: whole += "\x01\x10\x8e\x02\x03\x04"; break;  // five codes, one a colour
        }
        // The complete code is not tried itself: four bytes give cuts of 1, 2 and 3, and a code of
        // a single byte gives none.
        for (size_t cut = 1; cut < whole.size(); ++cut) {
            const std::string bytes = whole.substr(0, cut);
            SCOPED_TRACE(std::string(code.name) + " cut to " + Hex(bytes));
            CompiledDisplay display;
            display.bytes = bytes;
            EXPECT_EQ(ListedBytes(ListDisplay(display)), Hex(bytes));
            try {
                const std::string source = DecompileDisplay(bytes);
                MeccaRun run;
                EXPECT_EQ(CompileMeccaText(run, "t.mec", source).bytes, bytes) << source;
            } catch (const DecompileRefused&) {
            }
            char* traced = nullptr;
            size_t tracedSize = 0;
            std::FILE* trace = open_memstream(&traced, &tracedSize);
            Console console;
            BoardOptions options;
            options.trace = trace;
            PlayDisplay(console, DisplayBytes("t.bbs", bytes), options);
            // Closing the stream completes the text and its size, so it has to come before they
            // are read. The buffer then belongs to the caller and is freed below.
            std::fclose(trace);
            EXPECT_NE(std::string(traced, tracedSize).find("== t.bbs"), std::string::npos);
            std::free(traced);
        }
    }
}
