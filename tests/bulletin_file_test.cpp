/*
 * Checks the bulletin writer against exact bytes and against the file system. The layout tests go
 * through Write, which runs a bulletin from opening to closing and returns the finished file,
 * while the header tests call CopyHeader on plain descriptors through Copy. The remaining tests
 * open bulletins directly to see what is refused, what is left behind and what an existing file
 * keeps. Those that need files of another user are skipped unless run as root.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include "bulletin/BulletinFile.h"
#include "base/Failure.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

// Fixes yellow text and light red lines, the tokens that the expected strings below spell out.
// Pause and extra line keep their defaults unless a test sets them.
BulletinOptions Options(int style, bool titled, const std::string& title = "") {
    BulletinOptions o;
    o.hasTitle = titled ? 1 : 0;
    o.title = title;
    o.textColour = 14;
    o.textColourToken = "[yellow]";
    o.lineColour = 12;
    o.lineColourToken = "[lightred]";
    const BorderStrings b = BorderStyle(style, titled);
    o.borderTop = b.top;
    o.borderSide = b.side;
    o.borderBottom = b.bottom;
    o.titleBoxTop = b.titleBoxTop;
    return o;
}

// The calls follow the order a bulletin needs: open, head, body lines, tail, close. The result is
// read after CloseBulletin because until then the new text is in out.mec.partial and out.mec still
// has its former content.
std::string Write(const TempDir& dir, const BulletinOptions& o, const std::vector<std::string>& body,
                  const std::string& header = "HDR\r\n") {
    WriteFile(dir.File("header.mec"), header);
    BulletinFile file;
    OpenBulletin(file, dir.File("out.mec"), dir.File("header.mec"));
    WriteHead(file, o);
    for (const std::string& line : body) WriteBodyLine(file, o, line);
    WriteTail(file, o);
    CloseBulletin(file);
    return ReadFile(dir.File("out.mec"));
}

std::string Copy(const TempDir& dir, const std::string& header) {
    WriteFile(dir.File("h"), header);
    const int from = open(dir.File("h").c_str(), O_RDONLY);
    // O_TRUNC matters because one test calls this repeatedly in the same folder; a longer earlier
    // result would otherwise leave its end behind.
    const int to = open(dir.File("o").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    CopyHeader(from, to, "o");
    close(from);
    close(to);
    return ReadFile(dir.File("o"));
}

// Code page 437 double-line borders, a corner at both ends of 77 line characters, 79 columns in
// all.
const std::string kDoubleTop = "\xC9" + std::string(77, '\xCD') + "\xBB";
const std::string kDoubleBottom = "\xC8" + std::string(77, '\xCD') + "\xBC";

}  // namespace

// A body row is also 79 columns: border, space, 75 columns of text, space, border. "Hello" is
// therefore padded with 70 spaces, and an empty line becomes 75 spaces rather than a shorter row.
TEST(BulletinFile, UntitledBulletinByteForByte) {
    TempDir dir;
    BulletinOptions o = Options(3, false);
    o.extraMeccaLine = "[display]misc\\filechek";
    const std::string expected = "HDR\r\n" + kCreditLine + "\r\n" + "[lightred]" + kDoubleTop + "\r\n" +
                                 "[lightred]\xBA[yellow] Hello" + std::string(70, ' ') + " [lightred]\xBA\r\n" +
                                 "[lightred]\xBA[yellow] " + std::string(75, ' ') + " [lightred]\xBA\r\n" +
                                 "[lightred]" + kDoubleBottom + "\r\n" + kPressEnterLine + "\r\n" +
                                 "[display]misc\\filechek\r\n";
    EXPECT_EQ(Write(dir, o, {"Hello", ""}), expected);
}

TEST(BulletinFile, TitledBulletinWithPauseAndFullLine) {
    TempDir dir;
    BulletinOptions o = Options(1, true, "ab");
    o.pauseSeconds = 1;
    o.pausePlacement = "B";
    const std::string full(75, 'F');
    // The two \xCF joints stand in columns 8 and 72, right under the sides of the title box, which
    // starts after 7 spaces and is 65 columns wide.
    const std::string top = "\xD5" + std::string(6, '\xCD') + "\xCF" + std::string(63, '\xCD') + "\xCF" +
                            std::string(6, '\xCD') + "\xB8";
    // The header is empty here, so the credit line comes first. Placement "B" puts the pause
    // before the press-enter line, and the unset extra line still leaves an empty line at the end.
    const std::string expected =
        kCreditLine + "\r\n" + "[lightred]       \xD5" + std::string(63, '\xCD') + "\xB8\r\n" +
        "       [lightred]\xB3[yellow] " + std::string(30, ' ') + "ab" + std::string(29, ' ') + " [lightred]\xB3\r\n" +
        "[lightred]" + top + "\r\n" + "[lightred]\xB3[yellow] " + full + " [lightred]\xB3\r\n" + "[lightred]\xD4" +
        std::string(77, '\xCD') + "\xBE\r\n" + "[pause pause]\r\n" + kPressEnterLine + "\r\n\r\n";
    EXPECT_EQ(Write(dir, o, {full}, ""), expected);
}

TEST(BulletinFile, PauseLinePlacement) {
    TempDir dir;
    BulletinOptions o = Options(4, false);
    const std::string bottom = "[lightred]\xC0" + std::string(77, '\xC4') + "\xD9\r\n";
    const std::string ten = PauseLine(10);
    // A second is two "pause" words, so ten seconds are 20 words of 5 letters, 19 spaces and 2
    // brackets: 100 + 19 + 2 = 121.
    EXPECT_EQ(ten.size(), 121u);
    const struct {
        std::string placement;
        int seconds;
        std::string tail;
    } cases[] = {
        {"A", 10, bottom + kPressEnterLine + "\r\n" + ten + "\r\n\r\n"},
        {"B", 2, bottom + "[pause pause pause pause]\r\n" + kPressEnterLine + "\r\n\r\n"},
        {"", 0, bottom + kPressEnterLine + "\r\n\r\n"},
        {"b", 3, bottom + kPressEnterLine + "\r\n\r\n"},   // only exact placements count
        {"A", 11, bottom + kPressEnterLine + "\r\n\r\n"},  // and only lengths 1-10
    };
    for (const auto& c : cases) {
        o.pausePlacement = c.placement;
        o.pauseSeconds = c.seconds;
        const std::string file = Write(dir, o, {});
        // Stops the test if the file is shorter than the tail, since the subtraction below would
        // wrap around and substr would throw.
        ASSERT_GE(file.size(), c.tail.size());
        EXPECT_EQ(file.substr(file.size() - c.tail.size()), c.tail) << c.placement << c.seconds;
        // No body lines: the bottom border follows the top border directly.
        EXPECT_NE(file.find("\xDA" + std::string(77, '\xC4') + "\xBF\r\n" + bottom), std::string::npos);
    }
}

// Pairs of title length and expected left margin in a field of 61. The margin shrinks by two for
// four more letters: lengths 3 to 6 give 28, length 7 gives 26. What is left over goes to the
// right, so length 58 has 2 spaces before it and 1 after.
TEST(BulletinFile, TitleFieldPadding) {
    const std::pair<int, int> cases[] = {{0, 30}, {1, 30}, {2, 30}, {3, 28}, {4, 28}, {5, 28},
                                         {6, 28}, {7, 26}, {58, 2}, {59, 0}, {60, 0}};
    for (auto [length, left] : cases) {
        const std::string field = TitleField(std::string(length, 'T'));
        EXPECT_EQ(field.size(), 61u) << length;
        // An empty title leaves just spaces, so the search finds nothing and npos becomes -1 as an
        // int; the 30 listed for length 0 is not compared.
        EXPECT_EQ(int(field.find_first_not_of(' ')), length ? left : -1) << length;
    }
}

TEST(BulletinFile, HeaderCopyRules) {
    TempDir dir;
    // Only CR ends a line, and a last line without one gets CR LF added. A bare LF is data, which
    // is why "a\nb\n" counts as one unfinished line. The NUL case passes its length because a
    // plain literal would stop at the NUL, and "\x1A" is split from "b" because the escape would
    // otherwise take in the b as a hex digit.
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"CR LF copied as is", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"last line without terminator", "a\r\nb", "a\r\nb\r\n"},
        {"bare LF lines are one line", "a\nb\n", "a\nb\n\r\n"},
        {"bare CR becomes CR LF", "a\rb\r", "a\r\nb\r\n"},
        {"LF CR stays as data", "a\n\rb\r\n", "a\n\rb\r\n"},
        {"NUL dropped", std::string("a\0b\r\n", 5), "ab\r\n"},
        {"Ctrl-Z ends the file", "a\r\n\x1A" "b\r\n", "a\r\n"},
        {"starts with Ctrl-Z", "\x1A" "abc", ""},
        {"empty", "", ""},
        {"empty lines kept", "\r\n\r\n", "\r\n\r\n"},
        {"high bytes pass", "\xC9\xCD\r\n", "\xC9\xCD\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Copy(dir, c.in), c.out) << c.name;
    // Pairs split across the copy's 256 KiB reads keep their meaning.
    const std::string big((1 << 18) - 1, 'x');
    // big is one byte short of a read, so the CR is the last byte of the first read and its LF the
    // first of the second.
    EXPECT_EQ(Copy(dir, big + "\r\ny"), big + "\r\ny\r\n");
    // Again the CR ends the first read, but no LF follows, so the LF has to be added once the next
    // byte is known.
    EXPECT_EQ(Copy(dir, big + "\ry\r\n"), big + "\r\ny\r\n");
    // One x fewer puts both LF and CR at the end of the first read; the CR belongs to the LF
    // before it and must not end the line.
    EXPECT_EQ(Copy(dir, big.substr(1) + "\n\ry\r\n"), big.substr(1) + "\n\ry\r\n");
    // Here the pair itself is split. The CR goes with the LF before it, so the last LF is data too
    // and the unfinished line gets its CR LF.
    EXPECT_EQ(Copy(dir, big + "\n\r\n"), big + "\n\r\n\r\n");
}

TEST(BulletinFile, FailuresOfTheFileSystem) {
    TempDir dir;
    WriteFile(dir.File("header.mec"), "H\r\n");
    BulletinFile file;
    // The folder of the output does not exist; in the next case the output name is itself a
    // folder.
    EXPECT_THROW(OpenBulletin(file, dir.File("missing/out.mec"), dir.File("header.mec")), RunFailure);
    std::filesystem::create_directory(dir.File("adir.mec"));
    EXPECT_THROW(OpenBulletin(file, dir.File("adir.mec"), dir.File("header.mec")), RunFailure);
    BulletinFile left;
    // A missing header must leave neither a bulletin nor its partial file behind.
    EXPECT_THROW(OpenBulletin(left, dir.File("empty.mec"), dir.File("nothere.mec")), RunFailure);
    EXPECT_FALSE(FileExists(dir.File("empty.mec")));
    EXPECT_FALSE(FileExists(dir.File("empty.mec.partial")));
    BulletinFile dirHeader;
    // A folder can be opened for reading like a file but not read as one, so it has to be refused
    // as a header.
    EXPECT_THROW(OpenBulletin(dirHeader, dir.File("e2.mec"), dir.path), RunFailure);
    // Linux answers writes to /dev/full with "no space left on device". The bulletin name is a
    // link to it, and the failure has to come from OpenBulletin without leaving a partial file.
    std::filesystem::create_symlink("/dev/full", dir.File("full.mec"));
    BulletinFile full;
    EXPECT_THROW(OpenBulletin(full, dir.File("full.mec"), dir.File("header.mec")), RunFailure);
    EXPECT_FALSE(FileExists(dir.File("full.mec.partial")));
}

TEST(BulletinFile, ExistingFileIsReplaced) {
    TempDir dir;
    WriteFile(dir.File("out.mec"), std::string(5000, 'o'));
    // The new bulletin is shorter than 5000 bytes and has no "ooo" of its own, so finding it would
    // mean old content remained.
    EXPECT_EQ(Write(dir, Options(2, false), {}).find("ooo"), std::string::npos);
}

// One run per bulletin: the partial file of a run still writing is its own;
// a second run changes nothing, and one whose run has ended is replaced. A
// partial file's name is never that of the header.
TEST(BulletinFile, OneRunPerBulletin) {
    TempDir dir;
    const BulletinOptions o = Options(1, false);
    WriteFile(dir.File("header.mec"), "HDR\r\n");
    WriteFile(dir.File("out.mec"), "the live bulletin");
    BulletinFile first;
    OpenBulletin(first, dir.File("out.mec"), dir.File("header.mec"));
    WriteBodyLine(first, o, "typed by the first run");
    // Taken while the first run is still open, to compare after the second attempt.
    const std::string partial = ReadFile(dir.File("out.mec.partial"));
    {
        // The inner scope destroys the second object before the checks below, so they also cover
        // what its destruction does to the first run's partial file.
        BulletinFile second;
        try {
            OpenBulletin(second, dir.File("out.mec"), dir.File("header.mec"));
            ADD_FAILURE() << "a second run opened the bulletin";
        } catch (const RunFailure& failure) {
            // The message is checked because another failure of OpenBulletin would throw the same
            // type.
            EXPECT_NE(std::string(failure.what()).find("another run is writing it"), std::string::npos) << failure.what();
        }
    }
    EXPECT_EQ(ReadFile(dir.File("out.mec.partial")), partial);
    EXPECT_EQ(ReadFile(dir.File("out.mec")), "the live bulletin");
    WriteTail(first, o);
    CloseBulletin(first);
    EXPECT_NE(ReadFile(dir.File("out.mec")).find("typed by the first run"), std::string::npos);

    // No run holds this partial file any more, so it must not block a new bulletin.
    WriteFile(dir.File("out.mec.partial"), "left by a run that ended");
    EXPECT_NE(Write(dir, o, {"again"}).find("again"), std::string::npos);

    // The partial name for h.mec is h.mec.partial, which is the header here; opening must fail
    // before the header is overwritten.
    WriteFile(dir.File("h.mec.partial"), "HDR\r\n");
    BulletinFile onHeader;
    EXPECT_THROW(OpenBulletin(onHeader, dir.File("h.mec"), dir.File("h.mec.partial")), RunFailure);
    EXPECT_EQ(ReadFile(dir.File("h.mec.partial")), "HDR\r\n");
}

// Run as root on a board whose files belong to another user: the bulletin
// keeps its owner, group and mode.
TEST(BulletinFile, AReplacedBulletinKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    WriteFile(dir.File("out.mec"), "old");
    // 65534 is just an id other than root's, so a file newly created by this test would show a
    // different owner.
    ASSERT_EQ(chown(dir.File("out.mec").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir.File("out.mec").c_str(), 0640), 0);
    Write(dir, Options(1, false), {"new"});
    struct stat info {};
    ASSERT_EQ(stat(dir.File("out.mec").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// In a shared folder (1777) a link made by another user is not followed.
TEST(BulletinFile, ALinkPlantedInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("shared").c_str(), 01777), 0);
    // mkdir's mode is reduced by the umask, so the shared bits are set again explicitly.
    ASSERT_EQ(chmod(dir.File("shared").c_str(), 01777), 0);
    WriteFile(dir.File("secret"), "root only");
    ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("shared/out.mec").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    ASSERT_EQ(lchown(dir.File("shared/out.mec").c_str(), 65534, 65534), 0);
    WriteFile(dir.File("header.mec"), "HDR\r\n");
    BulletinFile file;
    try {
        OpenBulletin(file, dir.File("shared/out.mec"), dir.File("header.mec"));
        ADD_FAILURE() << "the planted link was followed";
    } catch (const RunFailure& failure) {
        // The text has to name the link, which shows that the link was the reason for the refusal.
        EXPECT_NE(std::string(failure.what()).find("the link " + dir.File("shared/out.mec")), std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(ReadFile(dir.File("secret")), "root only");

    // Nor is such a link read as the header: the message names it.
    ASSERT_EQ(symlink(dir.File("secret").c_str(), dir.File("shared/h.mec").c_str()), 0);
    ASSERT_EQ(lchown(dir.File("shared/h.mec").c_str(), 65534, 65534), 0);
    BulletinFile other;
    try {
        // The output is now in the private folder, so the header link is the one thing left to
        // refuse.
        OpenBulletin(other, dir.File("out.mec"), dir.File("shared/h.mec"));
        ADD_FAILURE() << "the planted header link was followed";
    } catch (const RunFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("the link " + dir.File("shared/h.mec") + " in a shared folder"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(FileExists(dir.File("out.mec")));
}
