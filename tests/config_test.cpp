/*
 * Feeds the configuration parser raw file bytes and checks the header path and compiler command it
 * takes out, or the RunFailure it ends in. The tables go straight to ParseConfig, so no disk is
 * involved; the last two tests go through ReadConfig and need drive C to point at a prepared
 * directory first. A file must supply five entries, with a 16-bit number in third place.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "records/Config.h"
#include "base/Failure.h"
#include "support/TestSupport.h"

TEST(Config, EntryRules) {
    const struct {
        const char* name;
        // A std::string rather than a char pointer, because the NUL case is built with an explicit
        // length and would otherwise stop at its first zero byte.
        std::string bytes;
        // The header is the second entry and the compiler the fourth. In "12 34" the blank ends
        // entry three, so 34 becomes entry four; in "H"Z the Z is taken as entry three and 0 lands
        // in the compiler's place.
        std::string header, compiler;
    } cases[] = {
        {"blanks around unquoted values go", "A\r\n  C:\\MAX\\HDR.MEC  \r\n0\r\n mecca \r\nB\r\n", "C:\\MAX\\HDR.MEC",
         "mecca"},
        {"a comma splits a line", "A\r\nC:\\MAX\\HDR.MEC,x\r\nmecca\r\nlast\r\n", "C:\\MAX\\HDR.MEC", "mecca"},
        {"quotes keep commas and blanks", "A\r\nH\r\n0\r\n\"mecca /x, /y \"\r\nB\r\n", "H", "mecca /x, /y "},
        {"empty line is an entry", "A\r\n\r\n0\r\nmecca\r\nB\r\n", "", "mecca"},
        {"last line without a line end", "A\r\nH\r\n0\r\nmecca\r\nB", "H", "mecca"},
        {"Ctrl-Z after the fifth line", "A\r\nH\r\n0\r\nmecca\r\nB\r\n\x1A", "H", "mecca"},
        {"a blank ends a number", "A\r\nH\r\n12 34\r\nB\r\n", "H", "34"},
        {"tab before goes, tab after stays", "A\r\n\tH\t\r\n0\r\nm\r\nB\r\n", "H\t", "m"},
        {"NUL bytes are dropped", std::string("A\r\nH\0D\r\n0\r\nm\r\nB\r\n", 18), "HD", "m"},
        {"unquoted value starting with a quote after a tab", "A\r\n\t\"H\"x\r\n0\r\nm\r\nB\r\n", "H", "m"},
        {"quote inside a value is ordinary", "A\r\nH\"x\r\n0\r\nm\r\nB\r\n", "H\"x", "m"},
        {"text after a closing quote starts the next entry", "A\r\n\"H\"Z\r\n0\r\nm\r\n", "H", "0"},
        {"lone LF is dropped inside an entry", "A\r\nH\nI\r\n0\r\nm\r\nB\r\n", "HI", "m"},
        {"LF then CR are both dropped", "A\r\nH\n\rI\r\n0\r\nm\r\nB\r\n", "HI", "m"},
        {"a bare CR ends an entry", "A\rH\r0\rm\rB", "H", "m"},
        {"more after the fifth entry is never read", "A\r\nH\r\n0\r\nm\r\nB\r\n\"unclosed", "H", "m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramConfig config = ParseConfig(c.bytes);
        EXPECT_EQ(config.headerFilePath, c.header);
        EXPECT_EQ(config.compilerCommand, c.compiler);
    }
}

TEST(Config, FailuresOfTheFile) {
    const struct {
        const char* name;
        // With bare LFs the five lines collapse into one entry, since an LF inside an entry is
        // dropped, and the other four are then missing.
        std::string bytes;
    } cases[] = {
        {"four lines only", "A\r\nH\r\n0\r\nm\r\n"},
        {"bare LF line ends read as one entry", "A\nH\n0\nm\nB\n"},
        {"number above 16 bits", "A\r\nH\r\n32768\r\nm\r\nB\r\n"},
        {"number below 16 bits", "A\r\nH\r\n-32769\r\nm\r\nB\r\n"},
        {"number too large for a double", "A\r\nH\r\n1E999\r\nm\r\nB\r\n"},
        {"Ctrl-Z before the fifth entry", "A\r\nH\r\n0\r\n\x1Am\r\nB\r\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ParseConfig(c.bytes), RunFailure);
    }
    // The fraction does not push 32767.4 out of range, while 32768 above fails; -32768 is the
    // lowest value accepted.
    EXPECT_NO_THROW(ParseConfig("A\r\nH\r\n32767.4\r\nm\r\nB\r\n"));
    EXPECT_NO_THROW(ParseConfig("A\r\nH\r\n-32768\r\nm\r\nB\r\n"));
}

TEST(Config, ReadConfigResolvesTheBuiltInPathOnDriveC) {
    SampleDrive drive;
    const ProgramConfig config = ReadConfig(kConfigPath);
    EXPECT_EQ(config.headerFilePath, "C:\\MAX\\HEADER.MEC");
    EXPECT_EQ(config.compilerCommand, "true");
}

TEST(Config, UnopenableConfigurationFilesFail) {
    TempDir dir;
    setenv("TALLOWMIRE_DRIVE_C", dir.path.c_str(), 1);
    EXPECT_THROW(ReadConfig(kConfigPath), RunFailure);  // missing
    std::filesystem::create_directories(dir.File("max/trevolt/trevolt.cfg"));
    EXPECT_THROW(ReadConfig(kConfigPath), RunFailure);  // a directory
    // The environment belongs to the whole process, so a value left set would redirect drive C for
    // later tests too.
    unsetenv("TALLOWMIRE_DRIVE_C");
}
