/*
 * Checks how DOS paths become host paths: the drive letter picks a directory from an environment
 * variable or a default, and each component is then matched against the names on disk without
 * regard to case. The fixture sets the variables before each of its tests and clears them
 * afterwards, because the resolver reads them from the process environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host/DosPath.h"
#include "support/TestSupport.h"

struct DosPathTest : ::testing::Test {
    TempDir drive;
    void SetUp() override {
        setenv("TALLOWMIRE_DRIVE_C", drive.path.c_str(), 1);
        // This directory is not created, so the D: case shows that a drive need not exist to be
        // resolved.
        setenv("TALLOWMIRE_DRIVE_D", (drive.path + "/d").c_str(), 1);
        WriteFile(drive.File("Max/Misc/Bulletin.mec"), "x");
    }
    void TearDown() override {
        unsetenv("TALLOWMIRE_DRIVE_C");
        unsetenv("TALLOWMIRE_DRIVE_D");
    }
};

TEST_F(DosPathTest, DrivesComponentsAndCase) {
    const struct {
        const char* dos;
        std::string host;
    } cases[] = {
        {"C:\\MAX\\MISC\\BULLETIN.MEC", drive.File("Max/Misc/Bulletin.mec")},
        {"c:/max/misc/bulletin.mec", drive.File("Max/Misc/Bulletin.mec")},
        {"\\MAX\\MISC\\NEW.MEC", drive.File("Max/Misc/NEW.MEC")},
        {"C:\\max\\NEWDIR\\A.MEC", drive.File("Max/NEWDIR/A.MEC")},
        {"C:\\MAX\\..\\..\\..\\etc\\passwd", drive.File("etc/passwd")},
        {"C:\\MAX\\.\\MISC\\..\\MISC\\bulletin.MEC", drive.File("Max/Misc/Bulletin.mec")},
        {"D:\\X.MEC", drive.path + "/d/X.MEC"},
        {"/tmp/some/Host.mec", "/tmp/some/Host.mec"},
        {"C:", drive.path},
    };
    // Components found on disk take the spelling there, and missing ones keep the typed one.
    // Surplus ".." steps stop at the drive's root, so three of them after MAX still end inside the
    // drive. A leading backslash means drive C, a leading slash a host path.
    for (const auto& c : cases) EXPECT_EQ(ResolveDosPath(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, RelativePathsStartInTheCurrentDirectory) {
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(drive.File("Max"));
    EXPECT_EQ(ResolveDosPath("misc\\BULLETIN.MEC"), "Misc/Bulletin.mec");
    // With no drive root to stop at, the ".." is kept in the result.
    EXPECT_EQ(ResolveDosPath("..\\x.mec"), "../x.mec");
    std::filesystem::current_path(previous);
}

// Among names that differ only in case, an exact match wins, else the first
// in byte order, whatever order the directory lists them in.
TEST_F(DosPathTest, NamesDifferingInCaseAlwaysResolveTheSameWay) {
    for (const char* name : {"news.MEC", "NEWS.mec", "News.Mec"}) WriteFile(drive.File("Max/Misc/") + name, "x");
    EXPECT_EQ(ResolveDosPath("C:\\MAX\\MISC\\NEWS.MEC"), drive.File("Max/Misc/NEWS.mec"));
    EXPECT_EQ(ResolveDosPath("C:\\MAX\\MISC\\news.MEC"), drive.File("Max/Misc/news.MEC"));
    // With no exact match, capitals sort before small letters, so NEWS.mec comes ahead of News.Mec
    // and news.MEC.
    EXPECT_EQ(ResolveDosPath("C:\\MAX\\MISC\\nEWS.mEC"), drive.File("Max/Misc/NEWS.mec"));
    EXPECT_EQ(ResolveDosPathIn(drive.File("Max"), "MISC\\news.mec"), drive.File("Max/Misc/NEWS.mec"));
}

TEST(DosPath, DriveWithoutVariableLivesUnderTheDataHome) {
    unsetenv("TALLOWMIRE_DRIVE_E");
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(DriveDirectory('e'), "/data/home/tallowmire/drive_e");
    // XDG_DATA_HOME goes first when set; it has to be removed before the fallback to HOME can
    // show.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/sysop", 1);
    EXPECT_EQ(DriveDirectory('E'), "/home/sysop/.local/share/tallowmire/drive_e");
}
