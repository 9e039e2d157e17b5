#include <gtest/gtest.h>

#include <filesystem>

#include "app/Run.h"
#include "support/TestSupport.h"

namespace {

const std::vector<std::string> kErrorScreen = {
    "Tallowmire has detected an error!",
    "",
    "Command Line:",
    "trevolt.exe <config file>",
    "",
    "<config file> = full path to trevolt.cfg",
    "",
    "ex: trevolt.exe c:\\max\\trevolt\\trevolt.cfg",
    "    trevolt.exe trevolt.cfg",
};

void ExpectErrorScreen(const Console& c) {
    const std::vector<std::string> rows = ScreenRows(c);
    for (size_t i = 0; i < kErrorScreen.size(); ++i) EXPECT_EQ(rows[i], kErrorScreen[i]) << "row " << i + 1;
    for (size_t i = kErrorScreen.size(); i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << "row " << i + 1;
    EXPECT_EQ(SpanColour(c, 1, 1, 33), 12);
    for (int row = 3; row <= 9; ++row) EXPECT_EQ(SpanColour(c, row, 1, int(kErrorScreen[row - 1].size())), 7);
    EXPECT_EQ(c.mode, ScreenMode::Text);
    EXPECT_EQ(CursorRow(c), 10);
    EXPECT_EQ(c.fg, 7);
}

}  // namespace

TEST(Run, NoConfigurationFileEndsOnTheErrorScreenWithStatus1) {
    TempDir empty;
    setenv("TALLOWMIRE_DRIVE_C", empty.path.c_str(), 1);
    Session session;
    session.console.keys = {"x"};
    EXPECT_EQ(RunScripted(session), 1);
    ExpectErrorScreen(session.console);
    EXPECT_EQ(session.console.keys.size(), 1u);  // the key prompt was never reached
    unsetenv("TALLOWMIRE_DRIVE_C");
}

TEST(Run, QuitRunEndsWithStatus0AndNoFile) {
    SampleDrive drive;
    Session session;
    session.console.keys = {"x", "y"};  // the prompt, then a key that cuts the dissolve
    Answer(session.console, "q");
    EXPECT_EQ(RunScripted(session), 0);
    EXPECT_EQ(Span(session.console, 2, 18, 59), "Thanks for using Tallowmire by by Kalderon");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.dir.path), {}), 1);  // only MAX
}

TEST(Run, MissingHeaderIsNoticedAfterTheLastQuestion) {
    SampleDrive drive;
    std::filesystem::remove(drive.Host("MAX/HEADER.MEC"));
    Session session;
    QueueKeys(session.console, "xyC:\\NEWS.MEC\r\rn1\r1\r1\rn");
    EXPECT_EQ(RunScripted(session), 1);
    ExpectErrorScreen(session.console);
    EXPECT_EQ(ReadFile(drive.Host("NEWS.MEC")), "");
}

TEST(Run, CompleteRunWritesHeaderAndBulletin) {
    SampleDrive drive("[cls]\r\n");
    Session session;
    QueueKeys(session.console, "xyc:\\max\\News.mec\r\rn15\r2\r9\rnQ\r");
    EXPECT_EQ(RunScripted(session), 0);
    const std::string file = ReadFile(drive.Host("MAX/News.mec"));
    EXPECT_EQ(file.substr(0, 7), "[cls]\r\n");
    EXPECT_NE(file.find("[lightblue]\xD6" + std::string(77, '\xC4') + "\xB7\r\n[lightblue]\xD3"), std::string::npos);
}
