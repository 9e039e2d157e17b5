// The decompiler: every display file back to a source that compiles to the
// same bytes, and written as a sysop would write it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "mecca/Decompiler.h"
#include "mecca/SourceWords.h"
#include "support/TestSupport.h"

namespace {

CompiledDisplay Compile(const std::string& source) {
    MeccaRun run;
    return CompileMeccaText(run, "t.mec", source);
}

// Decompiles bytes and compiles the source back: the bytes must come back,
// with no message.
std::string RoundTrip(const std::string& bytes) {
    const std::string source = DecompileDisplay(bytes);
    EXPECT_LT(LongestRunWritten(source), 256u) << "the board's compiler would write this run's count wrong";
    const CompiledDisplay back = Compile(source);
    EXPECT_EQ(back.bytes, bytes) << "source: " << source;
    for (const MeccaMessage& m : back.messages) ADD_FAILURE() << FormatMessage(m) << " in " << source;
    return source;
}

}  // namespace

// Every measured case and every known word, compiled, decompiled and
// compiled again.
TEST(Decompiler, EveryMeasuredCaseAndWordComesBack) {
    std::ifstream cases(std::string(TEST_SOURCE_DIR) + "/data/mecca_cases.tsv");
    ASSERT_TRUE(cases);
    for (std::string line; std::getline(cases, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string source = "A" + DecodeCase(line.substr(0, line.find('\t'))) + "B\r\n";
        SCOPED_TRACE(line);
        RoundTrip(Compile(source).bytes);
    }
    for (const SourceWord& word : AllSourceWords()) {
        SCOPED_TRACE(word.name);
        RoundTrip(Compile("A[" + std::string(word.name) + " yellow 12:30 5]B\r\n").bytes);
        RoundTrip(Compile("[" + std::string(word.name) + "]").bytes);
    }
}

// What a sysop gets: colours and codes by name, text as text, labels in the
// order of the file, line ends as line ends; bytes no word writes as numbers.
TEST(Decompiler, WritesASourceASysopCanEdit) {
    const struct {
        std::string bbs, source;
    } cases[] = {
        {Compile("[cls][yellow on blue]Hi [user]!\r\n[white on red]x[lightgreen]y\r\n").bytes,
         "[cls][yellow on blue]Hi [user]!\r\n[white on red]x[lightgreen]y\r\n"},
        {Compile("[goto end]x[/end]y[goto top2][/top2][goto top]").bytes, "[goto L1]x[/L1]y[goto L2][/L2][goto][top]"},
        {Compile("==== ---------- [[x]] [locate 5 10][tab]t[iftime ge 13:05]a[1line]b").bytes,
         "==== ---------- [[x]] [locate 5 10][tab]t[iftime ge 13:05]a[1line]b"},
        // Written by other tools: LF alone, repeats not packed, a run of one,
        // a label used before the jump that names it, a stray control byte.
        {"a\nb\r\nAAAAA\x19-\x01\x0f\x56" "00003\x0e", "a[lf]b[/L1]\r\nAAA[]AA[repeat]-[1][goto L1][14]"},
        {"\x16\x01\xcf" "blink\x16\x01\x10\x05", "[22 1]\xcf" "blink[magenta]"},
        // A run longer than a count byte holds, as this compiler cuts it: the
        // board's own compiler would write 300 equal bytes with a count of 44.
        // (The empty bracket between the runs takes the line end: a run of
        // equal bytes stays on one line, however long.)
        {"\x19x\xff\x19x\x2d", std::string(255, 'x') + "[\r\n]" + std::string(45, 'x')},
        // 256 of them, the last unpacked: never 256 in a row in the source.
        {"\x19x\xffx", std::string(255, 'x') + "[\r\n]x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(RoundTrip(c.bbs), c.source);
    }
}

// A long stretch of bytes no word writes stays within the length of a bracket.
TEST(Decompiler, LongStretchesOfNumbersFitInBrackets) {
    const std::string source = RoundTrip(std::string(3000, '\x0e'));
    EXPECT_GT(std::count(source.begin(), source.end(), '['), 2);
    size_t longest = 0, open = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '[') open = i;
        if (source[i] == ']') longest = std::max(longest, i - open - 1);
    }
    EXPECT_LT(longest, 1999u);
}

// Any bytes at all come back: random files of codes, digits, jumps and text.
TEST(Decompiler, AnyBytesComeBack) {
    std::mt19937 random(1234);
    const std::string pieces[] = {"\x16\x01\x10", "\x16\x01", "\x0f\x56", "\x19", "\x17\x74", "\x10\x61", "\r\n",
                                  "\x17\x0d\x42", "\x16\x19\x02", "\x10L", "0", "00", "x", "xxxx", " ", "[", "\x0d",
                                  "\x0a", "\x1a", "\x00"};
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0) bytes += char(random() % 256);
            else bytes += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(n);
        RoundTrip(bytes);
        if (HasFailure()) break;
    }
}

// Outputs a person can edit: a line breaks near 100 characters wherever a
// line end writes nothing (inside a bracket; between bytes that differ), and
// the file compiles to the very same bytes.
TEST(Decompiler, LinesStayNearAHundredCharacters) {
    std::string bbs;
    for (int i = 0; i < 400; ++i) bbs += std::string("ab\x16\x01\x10\x8e" "c\n").substr(0, size_t(1 + i % 7));
    bbs += std::string(3000, '\x0e');
    const std::string source = RoundTrip(bbs);
    size_t longest = 0;
    for (size_t start = 0; start < source.size();) {
        const size_t end = std::min(source.find("\r\n", start), source.size());
        longest = std::max(longest, end - start);
        start = end + 2;
    }
    EXPECT_LE(longest, 110u) << source;
}
