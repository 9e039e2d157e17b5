#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "mecca/DisplayCodes.h"
#include "mecca/Listing.h"
#include "mecca/SourceWords.h"
#include "support/TestSupport.h"

namespace {

std::string Hex(const std::string& bytes) {
    std::string hex;
    char two[4];
    for (const char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(b)));
        hex += (hex.empty() ? "" : " ") + std::string(two);
    }
    return hex;
}

// Messages as "LINE: class: text", joined by "|".
std::string Messages(const CompiledDisplay& display) {
    std::string joined;
    for (const MeccaMessage& m : display.messages)
        joined += (joined.empty() ? "" : "|") + std::to_string(m.line) + (m.error ? ": error: " : ": warning: ") +
                  m.text;
    return joined;
}

CompiledDisplay Compile(const std::string& source, const std::string& name = "t.mec") {
    MeccaRun run;
    return CompileMeccaText(run, name, source);
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
    return parts;
}

}  // namespace

// Every case measured on the real compiler (and the mended ones): the bytes
// and the messages, as "A" + case + "B" CR LF.
TEST(MeccaCompiler, EveryMeasuredCaseWritesItsBytesAndMessages) {
    std::ifstream cases(std::string(TEST_SOURCE_DIR) + "/data/mecca_cases.tsv");
    ASSERT_TRUE(cases);
    int count = 0;
    for (std::string line; std::getline(cases, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> parts = SplitTabs(line);
        ASSERT_GE(parts.size(), 2u) << line;
        const CompiledDisplay display = Compile("A" + DecodeCase(parts[0]) + "B\r\n");
        EXPECT_EQ(Hex(display.bytes), parts[1]) << parts[0];
        EXPECT_EQ(Messages(display), parts.size() > 2 ? parts[2] : "") << parts[0];
        ++count;
    }
    EXPECT_GT(count, 400);
}

// The end of the file and an [include] keep the byte [on] would otherwise
// have overwritten; the first byte of a file has nothing before it.
TEST(MeccaCompiler, OnAtTheEndOfTheOutput) {
    EXPECT_EQ(Hex(Compile("A[white on red]").bytes), "41 16 01 4f 8f");
    EXPECT_EQ(Hex(Compile("[on blue]x").bytes), "16 01 10 81 78");
    TempDir dir;
    WriteFile(dir.File("x.mec"), "x");
    EXPECT_EQ(Hex(Compile("A[white on red][include x.mec]", dir.File("t.mec")).bytes), "41 16 01 4f 8f 78");
}

// A bracket up to 1998 bytes is fine, 1999 is too long but used, and without a
// closing bracket in 2000 bytes the 2000th is lost and the rest is text; a
// bracket never closed is an error and writes nothing.
TEST(MeccaCompiler, BracketLimits) {
    const std::string pad(1992, ' ');
    EXPECT_EQ(Messages(Compile("[" + pad + "yellow]")), "");
    const CompiledDisplay tooLong = Compile("[" + pad + " yellow]");
    EXPECT_EQ(Hex(tooLong.bytes), "16 01 10 8e");
    EXPECT_EQ(Messages(tooLong), "1: error: Token too long: `" + std::string(60, ' ') + "...'");

    const CompiledDisplay open = Compile("x\r\n[Cls\r\n" + std::string(1995, ' ') + "QRS]");
    EXPECT_EQ(Hex(open.bytes), "78 0d 0a 0c 52 53 5d");
    EXPECT_EQ(Messages(open), "2: error: Token too long: `Cls " + std::string(56, ' ') + "...'");

    const CompiledDisplay unclosed = Compile("ab\r\n[yellow\r\nmore text");
    EXPECT_EQ(Hex(unclosed.bytes), "61 62 0d 0a");
    EXPECT_EQ(Messages(unclosed), "2: error: `[' without a closing `]'");
}

// Messages in the order of the file, each at the line of the word it is
// about, an undefined label at its first reference.
TEST(MeccaCompiler, MessagesInFileOrderAtTheirWordsLines) {
    const CompiledDisplay display = Compile("[goto later]\r\n[comment spans\r\nthree lines]\r\n"
                                            "[yellow\r\non lightblue\r\nfg purple bg cls]\r\n[typo]");
    EXPECT_EQ(Messages(display),
              "1: error: Undefined symbol: `later'"
              "|5: warning: Invalid background colour: lightblue"
              "|6: error: Invalid colour: `purple'"
              "|7: warning: Label reference `typo' is not preceded by a `goto'."
              "|7: error: Undefined symbol: `typo'");
    EXPECT_TRUE(HasErrors(display));
    EXPECT_FALSE(HasErrors(Compile("[/a][goto a]")));
}

// Realistic files, their bytes worked out by hand.
TEST(MeccaCompiler, AMenuWithLabelsJumpsTestsAndRuns) {
    const CompiledDisplay menu = Compile(
        "[cls][yellow]Menu\r\n"
        "[menu]FQ\r\n"
        "[choice]F[goto files]\r\n"
        "[choice]Q[quit]\r\n"
        "[/files][below normal skip]No\r\n"
        "[eq sysop]Hi \xc4\xc4\xc4\xc4\r\n");
    EXPECT_EQ(Hex(menu.bytes),
              "0c 16 01 10 8e 4d 65 6e 75 0d 0a "
              "0f 52 46 51 0d 0a "
              "0f 55 46 0f 56 30 30 30 33 36 0d 0a "
              "0f 55 51 0f 51 0d 0a "
              "10 4c 4e 4e 6f 0d 0a "
              "10 51 53 48 69 20 19 c4 04 0d 0a");
    EXPECT_EQ(Messages(menu), "");
}

// An [include] is found beside the including file, letter case ignored, and
// shares its colour state and labels; its messages name it and its lines.
TEST(MeccaCompiler, IncludeSharesColoursAndLabels) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir " + dir.File("MISC")).c_str()), 0);
    WriteFile(dir.File("MISC/Part.MEC"), "[/end][red]Bye\r\n[bright]\r\n[typo]");
    WriteFile(dir.File("t.mec"), "[yellow][include misc\\part.mec][goto end]");
    MeccaRun run;
    const CompiledDisplay display = CompileMeccaFile(run, dir.File("t.mec"));
    EXPECT_EQ(Hex(display.bytes),
              "16 01 10 8e 16 01 10 84 42 79 65 0d 0a 16 01 10 8c 0d 0a 3f 3f 3f 3f 3f 0f 56 30 30 30 30 34");
    ASSERT_EQ(display.messages.size(), 2u);
    EXPECT_EQ(FormatMessage(display.messages[1]), dir.path + "/misc/part.mec:3: error: Undefined symbol: `typo'");

    // A missing include is named as the real compiler joins it, with "/".
    WriteFile(dir.File("miss.mec"), "[include sub\\x]");
    EXPECT_EQ(Messages(CompileMeccaFile(run, dir.File("miss.mec"))),
              "1: error: Error opening `" + dir.path + "/sub/x' for input!");

    // The byte [on] leaves at the end of an included file stays: the
    // including file goes on at the end of the output.
    WriteFile(dir.File("inc.inc"), "[white on red]");
    WriteFile(dir.File("on.mec"), "A[include inc.inc]B\r\n");
    EXPECT_EQ(Hex(CompileMeccaFile(run, dir.File("on.mec")).bytes), "41 16 01 4f 8f 42 0d 0a");

    // The words after an [include] in its bracket go on after the included file.
    WriteFile(dir.File("two.mec"), "[lightred]2[cls][comment " + std::string(60, 'z') + "]");
    WriteFile(dir.File("one.mec"), "[include two.mec blue a_word_longer_than_fifteen][/a_word_longer_than_fifteen]");
    EXPECT_EQ(Hex(CompileMeccaFile(run, dir.File("one.mec")).bytes), "16 01 10 8c 32 0c 16 01 10 81 30 30 30 31 35");

    WriteFile(dir.File("loop.mec"), "a[include loop.mec]b");
    const CompiledDisplay loop = CompileMeccaFile(run, dir.File("loop.mec"));
    EXPECT_EQ(Hex(loop.bytes), "61 62");
    EXPECT_EQ(Messages(loop), "1: error: `" + dir.path + "/loop.mec' includes itself");
}

// A source held in memory, its [include]s and [copy]s given by the caller's
// loader: the compiler asks it with the host of the file that names them.
std::vector<std::string> asked;
LoadedSource FromMemory(SourceRole role, const std::string& includerHost, std::string_view name, size_t) {
    static const struct {
        const char* name;
        const char* text;
    } files[] = {{"part.mec", "[red]part[include deeper.mec]"}, {"deeper.mec", "!"}, {"loop.mec", "[include loop.mec]"},
                 {"art.txt", "A\r\nB"}};
    asked.push_back(includerHost + ">" + std::string(name) + (role == SourceRole::Copy ? " (copy)" : ""));
    for (size_t i = 0; i < std::size(files); ++i)
        if (name == files[i].name) return {true, files[i].text, "mem:" + std::string(name), 1, i + 1, 0, ""};
    return {false, "", "mem:" + std::string(name), 0, 0, 0, ""};
}

TEST(MeccaCompiler, CompilesFromMemoryThroughTheCallersLoader) {
    asked.clear();
    MeccaRun run;
    const CompiledDisplay display = CompileMecca(
        run, {"top.mec", {true, "top[include part.mec][copy art.txt][include loop.mec][include gone.mec]", "mem:top.mec", 0, 0, 0, ""}},
        FromMemory);
    EXPECT_EQ(display.bytes, "top\x16\x01\x10\x84part!A\nB");
    EXPECT_EQ(Messages(display), "1: error: `loop.mec' includes itself|1: error: Error opening `gone.mec' for input!");
    EXPECT_EQ(asked, (std::vector<std::string>{"mem:top.mec>part.mec", "mem:part.mec>deeper.mec", "mem:top.mec>art.txt (copy)",
                                               "mem:top.mec>loop.mec", "mem:loop.mec>loop.mec", "mem:top.mec>gone.mec"}));
    EXPECT_EQ(display.read, (std::vector<std::string>{"mem:part.mec", "mem:deeper.mec", "mem:art.txt", "mem:loop.mec",
                                                      "mem:loop.mec", "mem:gone.mec"}));
}

// [copy] takes its name from the current folder and drops CR bytes.
TEST(MeccaCompiler, CopyFromTheCurrentFolder) {
    TempDir dir;
    ASSERT_EQ(system(("mkdir " + dir.File("DATA")).c_str()), 0);
    WriteFile(dir.File("DATA/RAW.TXT"), "xx\r\nxxxx");
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    const CompiledDisplay display = Compile("[copy data\\raw.txt]");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(Hex(display.bytes), "78 78 0a 78 78 78 78");
    EXPECT_EQ(Messages(display), "");
}

// The [save] store carries over to the next file of one run; nothing else does.
TEST(MeccaCompiler, OnlyTheSavedColourCarriesOverBetweenFiles) {
    MeccaRun run;
    CompileMeccaText(run, "s1.mec", "[red][save][goto x][/x]");
    const CompiledDisplay second = CompileMeccaText(run, "s2.mec", "A[load][bright][goto x]");
    EXPECT_EQ(Hex(second.bytes), "41 16 01 10 84 16 01 10 8c 0f 56 3f 3f 3f 3f 3f");
    EXPECT_EQ(Messages(second), "1: error: Undefined symbol: `x'");
}

// Every word writes an operation of the code table: its bytes then the
// word's arguments, which read back, through the table, as that operation;
// the listing names them with their lines.
TEST(MeccaCompiler, WordsWriteCodesTheListingNames) {
    EXPECT_EQ(AllSourceWords().size(), 272u);
    for (const SourceWord& word : AllSourceWords()) {
        if (word.op == kNoCode) continue;  // nothing, or plain text ("%d")
        const std::string bytes = std::string(DisplayCodeOf(word.op).bytes) + std::string(word.args);
        ASSERT_EQ(FindDisplayCode(bytes), &DisplayCodeOf(word.op)) << word.name;
        if (word.kind != WordKind::Fixed && word.kind != WordKind::Colour) continue;
        MeccaRun run;
        EXPECT_EQ(CompileMeccaText(run, "t.mec", "[" + std::string(word.name) + "]").bytes, bytes) << word.name;
    }
    for (const char* word : {"cls", "enter", "goto", "link", "iftime", "msg_local", "xtern_run", "priv_level"})
        EXPECT_EQ(DisplayCodeOf(FindSourceWord(word)->op).name, std::string_view(word));
    MeccaRun run;
    run.keepMarks = true;
    const CompiledDisplay display = CompileMeccaText(run, "t.mec", "[yellow]Hello\r\n[goto end]\r\n[/end][link]misc\\foo\r\n");
    EXPECT_EQ(ListDisplay(display),
              "0  16 01 10 8e  yellow  t.mec:1\n"
              "4  48 65 6c 6c 6f  text \"Hello\"  t.mec:1\n"
              "9  0d 0a  line end  t.mec:1\n"
              "11  0f 56 30 30 30 32 30  goto 00020  t.mec:2\n"
              "18  0d 0a  line end  t.mec:2\n"
              "20  17 4c 6d 69 73 63 5c 66 6f 6f  link misc\\foo  t.mec:3\n"
              "30  0d 0a  line end  t.mec:3\n");
}

// Limits no real display file reaches, each an error with a plain message:
// a chain of includes (a crash once), a fan-out that would make gigabytes.
TEST(MeccaCompiler, LimitsOnIncludes) {
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        WriteFile(dir.File("c" + std::to_string(i) + ".mec"), "x[include c" + std::to_string(i + 1) + ".mec]");
    WriteFile(dir.File("c200.mec"), "end");
    MeccaRun run;
    CompiledDisplay chain = CompileMeccaFile(run, dir.File("c0.mec"));
    ASSERT_EQ(chain.messages.size(), 1u);
    EXPECT_EQ(chain.messages[0].text, "[include] nested more than 64 deep");
    EXPECT_EQ(chain.bytes, std::string(65, 'x'));

    std::string text;
    for (int i = 0; i < 5000; ++i) text += char('a' + i % 26);
    ASSERT_EQ(mkdir(dir.File("fan").c_str(), 0755), 0);
    WriteFile(dir.File("fan/f7.mec"), text + "\r\n");
    for (int level = 6; level >= 0; --level) {
        std::string ten;
        for (int i = 0; i < 10; ++i) ten += "[include f" + std::to_string(level + 1) + ".mec]";
        WriteFile(dir.File("fan/f" + std::to_string(level) + ".mec"), ten);
    }
    const CompiledDisplay fan = CompileMeccaFile(run, dir.File("fan/f0.mec"));
    EXPECT_TRUE(HasErrors(fan));
    EXPECT_EQ(fan.messages.back().text, "the compiled file would be larger than 16 MiB");
    EXPECT_LT(fan.bytes.size(), size_t(17) << 20);

    // A fan-out that writes nothing ends on the count of files read; a
    // source past 64 MiB (sparse: no disk) is not compiled; a kernel file of
    // no size is read as empty, at once.
    ASSERT_EQ(mkdir(dir.File("empty").c_str(), 0755), 0);
    for (int i = 0; i < 40; ++i)
        WriteFile(dir.File("empty/e" + std::to_string(i) + ".mec"),
                  "[include e" + std::to_string(i + 1) + ".mec][include e" + std::to_string(i + 1) + ".mec]");
    WriteFile(dir.File("empty/e40.mec"), "");
    const CompiledDisplay nothing = CompileMeccaFile(run, dir.File("empty/e0.mec"));
    ASSERT_FALSE(nothing.messages.empty());
    EXPECT_EQ(nothing.messages.back().text,
              "more than 10000 files read in one compile ([include] and [copy] counted each time)");
    const std::string big = dir.File("big.mec");
    WriteFile(big, "");
    ASSERT_EQ(truncate(big.c_str(), off_t(kMeccaSourceTextLimit) + 1), 0);
    const CompiledDisplay tooLong = CompileMeccaFile(run, big);
    ASSERT_EQ(tooLong.messages.size(), 1u);
    EXPECT_EQ(tooLong.messages[0].text, "more than 64 MiB of source text: not compiled");
    WriteFile(dir.File("proc.mec"), "a[include /proc/self/status]b");
    const CompiledDisplay proc = CompileMeccaFile(run, dir.File("proc.mec"));
    EXPECT_TRUE(proc.messages.empty());
    EXPECT_EQ(proc.bytes, "ab");
}

// The one table of display codes, read both ways: every operation's bytes
// give back that operation, and its source word writes exactly its bytes.
TEST(DisplayCodes, EveryOperationComesBackFromItsBytes) {
    for (size_t i = 0; i < OperationCount(); ++i) {
        const DisplayCode& code = DisplayCodeOf(Op(i));
        SCOPED_TRACE(std::string(code.name));
        EXPECT_EQ(code.op, Op(i));
        ASSERT_EQ(FindDisplayCode(code.bytes), &code);
        if (code.word.empty()) continue;
        const SourceWord* word = FindSourceWord(code.word);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(word->op, code.op);
        EXPECT_EQ(word->args, "");
        MeccaRun run;
        EXPECT_EQ(CompileMeccaText(run, "t.mec", "[" + std::string(code.word) + "]").bytes, code.bytes);
    }
    // Arguments as the board reads them.
    const struct {
        std::string bytes;
        size_t length;
    } reads[] = {{"\x16\x08\x05\x0a" "x", 4}, {"\x16\x01\x10\x8e" "x", 4}, {"\x16\x01\x4f" "x", 3},
                 {"\x19" "x\x05" "y", 3}, {"\x16\x19\x02" "ab\x03" "z", 6}, {"\x0f\x53" "name rest", 6},
                 {"\x17\x41" "log line\r\nnext", 12}, {"\x17\x72\x01\x02" "cmd\nx", 8}};
    for (const auto& r : reads) {
        const DisplayCode* code = FindDisplayCode(r.bytes);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(DisplayCodeLength(*code, r.bytes), r.length) << code->name;
    }
}

// A label past offset 99999: every jump to it, back or forward, is an error
// at the jump, and its six digits overwrite the byte after a forward one.
TEST(MeccaCompiler, ALabelPastTheFiveDigitsIsAnErrorAtEachJump) {
    std::string text;
    for (int i = 0; i < 50001; ++i) text += "ab";  // 100,002 bytes, no run to pack
    const CompiledDisplay display = Compile("[goto far]X\r\n" + text + "[/far]\r\n[goto far]");
    EXPECT_EQ(Messages(display), "1: error: label offset over 99999 (the file is too long for labels)|"
                                 "3: error: label offset over 99999 (the file is too long for labels)");
    EXPECT_EQ(display.bytes.substr(0, 8), "\x0f\x56" "100012");  // the X is overwritten
    EXPECT_EQ(display.bytes.substr(display.bytes.size() - 8), "\x0f\x56" "100012");
}

// The preview compiles only what a display can reach: past the limit the
// rest is left out, with no label error it might have mended.
TEST(MeccaCompiler, AnOutputLimitLeavesTheRestOut) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += char('a' + i % 26);
    const std::string source = "[goto later]" + text + "\r\n" + text + "\r\n[/later]end";
    MeccaRun whole;
    const CompiledDisplay all = CompileMeccaText(whole, "t.mec", source);
    EXPECT_TRUE(all.messages.empty());
    EXPECT_EQ(all.bytes.substr(all.bytes.size() - 3), "end");
    MeccaRun cut;
    cut.outputLimit = 1000;
    const CompiledDisplay part = CompileMeccaText(cut, "t.mec", source);
    EXPECT_TRUE(part.messages.empty());
    EXPECT_LT(part.bytes.size(), 4000u);
}
