#include <gtest/gtest.h>

#include "bulletin/WriteBulletin.h"
#include "base/Failure.h"
#include "questionnaire/Questionnaire.h"
#include "questionnaire/Tables.h"
#include "support/TestSupport.h"

namespace {

const std::string kPathPrompt = "Enter FULL path and file name of file to be created. Q alone Quits";

struct QuestionnaireTest : ::testing::Test {
    TempDir dir;
    Session session;
    Console& c = session.console;

    void SetUp() override {
        WriteFile(dir.File("header.mec"), "");
        session.config.headerFilePath = dir.File("header.mec");
        session.config.compilerCommand = "true";
    }
    std::string Path() const { return dir.File("news.mec"); }
    // Starts a new pass with an empty key script.
    void Fresh() {
        Session fresh;
        fresh.config = session.config;
        session = fresh;
    }
    bool wanted = false;  // what RunQuestionnaire returned
    // Runs the questionnaire and, as the run does after it, the writer until
    // the script ends; returns false when both finished instead.
    bool RunsOutOfKeys() {
        try {
            wanted = RunQuestionnaire(session);
            if (wanted) WriteBulletin(session);
            return false;
        } catch (const ScriptEnded&) {
            return true;
        }
    }
    void UpToTextColour(const std::string& title = "") {
        Answer(c, Path());
        Answer(c, "");
        if (title.empty()) {
            QueueKeys(c, "n");
        } else {
            QueueKeys(c, "y");
            Answer(c, title);
        }
    }
};

}  // namespace

TEST_F(QuestionnaireTest, OutputPathScreen) {
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(RowText(c, 1).substr(0, kPathPrompt.size()), kPathPrompt);
    EXPECT_EQ(CellAt(c, 1, 1).fg, 14);
    EXPECT_EQ(Span(c, 2, 1, 33), "Example: C:\\MAX\\MISC\\BULLETIN.MEC");
    EXPECT_EQ(CellAt(c, 2, 1).fg, 11);
    EXPECT_EQ(Span(c, 3, 1, 29), "NOTE: Include .MEC extension!");
    EXPECT_EQ(CellAt(c, 3, 1).fg, 12);
    EXPECT_EQ(SpanBackground(c, 5, 1, 51), 1);
    EXPECT_EQ(CellAt(c, 5, 52).bg, 0);
    EXPECT_EQ(CellAt(c, 5, 1).ch, '_');
    EXPECT_EQ(c.mode, ScreenMode::Text);
}

TEST_F(QuestionnaireTest, OutputPathAnswers) {
    const struct {
        std::string typed;
        bool accepted;
    } cases[] = {
        {"", false},          {"C:\\NEWS.TXT", false}, {"NEWS", false},     {"news.mec ", false}, {" Q", false},
        {"Q ", false},        {".MEC", true},          {"c:\\news.Mec", true}, {"mec", false},
    };
    for (const auto& t : cases) {
        Session fresh;
        fresh.config = session.config;
        session = fresh;
        Answer(c, t.typed);
        EXPECT_TRUE(RunsOutOfKeys());
        const bool onExtraLine = RowText(c, 1).rfind("Now type in any extra MECCA code", 0) == 0;
        EXPECT_EQ(onExtraLine, t.accepted) << '"' << t.typed << '"';
        if (!t.accepted) {
            EXPECT_EQ(Span(c, 5, 1, 2), "_ ");  // same screen, empty field
        }
    }
}

TEST_F(QuestionnaireTest, QuitEndsTheQuestionsWithoutAFile) {
    for (const char* quit : {"q", "Q"}) {
        Fresh();
        Answer(c, quit);
        EXPECT_FALSE(RunsOutOfKeys());
        EXPECT_FALSE(wanted);
        EXPECT_FALSE(FileExists(Path()));
    }
}

TEST_F(QuestionnaireTest, ExtraLineScreenStoresAnything) {
    Answer(c, Path());
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(Span(c, 2, 1, 36), "For example:  [display]misc\\filechek");
    EXPECT_EQ(Span(c, 3, 1, 42), "You get 1 line; just press enter for none.");
    EXPECT_EQ(CellAt(c, 1, 1).fg, 9);
    EXPECT_EQ(CellAt(c, 5, 40).fg, 14);  // bar drawn yellow on blue
    EXPECT_EQ(SpanBackground(c, 5, 1, 51), 1);
    Session fresh;
    fresh.config = session.config;
    session = fresh;
    Answer(c, Path());
    Answer(c, "[display]misc\\filechek");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(session.options.extraMeccaLine, "[display]misc\\filechek");
    EXPECT_EQ(session.options.outputPath, Path());
}

TEST_F(QuestionnaireTest, TitleQuestionAndEntry) {
    Answer(c, Path());
    Answer(c, "");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(RowText(c, 1), "                     Do you want a TITLE for you bulletin?                      ");
    EXPECT_EQ(Span(c, 4, 1, 8), "Yes I do");
    EXPECT_EQ(CellAt(c, 4, 1).fg, 14);
    EXPECT_EQ(CellAt(c, 4, 2).fg, 11);
    EXPECT_EQ(Span(c, 5, 1, 10), "No I don't");
    EXPECT_EQ(CellAt(c, 5, 1).fg, 14);

    // Ignored keys, then y; an empty title comes back without another y.
    Answer(c, Path());
    Answer(c, "");
    for (const std::string& k : {std::string("\r"), std::string("\x1b"), std::string("7"), Extended(59),
                                 std::string("x"), std::string("y")})
        c.keys.push_back(k);
    Answer(c, "");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(RowText(c, 1), "                        Enter a TITLE for the bulletin:                         ");
    EXPECT_EQ(Span(c, 3, 1, 7), "Title :");
    EXPECT_EQ(CellAt(c, 3, 1).fg, 14);
    EXPECT_EQ(SpanBackground(c, 5, 1, 61), 1);
}

TEST_F(QuestionnaireTest, TitleAnswers) {
    const struct {
        std::vector<std::string> answers;
        int hasTitle;
        std::string title;
    } cases[] = {
        {{"n"}, 0, ""},
        {{"N"}, 0, ""},
        {{"y", "  Summer news  "}, 1, "Summer news"},
        {{"Y", "   "}, 1, ""},
        {{"y", "", "", "Late"}, 1, "Late"},
    };
    for (const auto& t : cases) {
        Session fresh;
        fresh.config = session.config;
        session = fresh;
        Answer(c, Path());
        Answer(c, "");
        QueueKeys(c, t.answers[0]);
        for (size_t i = 1; i < t.answers.size(); ++i) Answer(c, t.answers[i]);
        EXPECT_TRUE(RunsOutOfKeys());
        EXPECT_EQ(session.options.hasTitle, t.hasTitle);
        EXPECT_EQ(session.options.title, t.title);
        EXPECT_EQ(RowText(c, 1), "             Select which colour you'd like your text to be:                    ");
    }
}

TEST_F(QuestionnaireTest, ColourMenuScreen) {
    UpToTextColour();
    EXPECT_TRUE(RunsOutOfKeys());
    for (int n = 1; n <= 15; ++n) {
        const ColourEntry& e = ColourTokenTable[n - 1];
        EXPECT_EQ(RowText(c, 2 + n).substr(0, e.menuLine.size()), e.menuLine);
        EXPECT_EQ(SpanColour(c, 2 + n, 1, int(e.menuLine.size())), n);
    }
    EXPECT_EQ(Span(c, 19, 1, 9), "Choice : ");
    EXPECT_EQ(CellAt(c, 19, 1).fg, 14);
    EXPECT_EQ(SpanBackground(c, 19, 10, 12), 1);
    EXPECT_EQ(CellAt(c, 19, 10).ch, '_');
}

TEST_F(QuestionnaireTest, ColourAnswers) {
    const struct {
        std::string typed;
        int colour;  // 0: refused
        std::string token;
    } cases[] = {
        {"1", 1, "[blue]"},     {"15", 15, "[white]"},  {"7", 7, "[gray]"},   {"8", 8, "[darkgray]"},
        {"07", 7, "[gray]"},    {"7 ", 7, "[gray]"},    {"9.", 9, "[lightblue]"}, {".9", 0, ""},
        {"0", 0, ""},           {"16", 0, ""},          {"99", 0, ""},        {"x", 0, ""},
        {"", 0, ""},            {"13", 13, "[lightmagenta]"}, {"&H", 0, ""},  {"-1", 0, ""},
    };
    for (const auto& t : cases) {
        Session fresh;
        fresh.config = session.config;
        session = fresh;
        UpToTextColour();
        Answer(c, t.typed);
        EXPECT_TRUE(RunsOutOfKeys());
        EXPECT_EQ(session.options.textColour, t.colour) << '"' << t.typed << '"';
        EXPECT_EQ(session.options.textColourToken, t.token);
        const std::string heading = t.colour ? "Select which border" : "Select which colour you'd like your text";
        EXPECT_NE(RowText(c, 1).find(heading), std::string::npos) << t.typed;
    }
}

TEST_F(QuestionnaireTest, BorderMenuScreenAndStyles) {
    UpToTextColour("T");
    Answer(c, "14");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(RowText(c, 1), "                Select which border you'd like to use :                         ");
    for (int style = 1; style <= 4; ++style) {
        EXPECT_EQ(RowText(c, 2 + 2 * style).substr(0, 65), BorderSample(style));
        EXPECT_EQ(SpanColour(c, 2 + 2 * style, 1, 65), 11);
    }
    EXPECT_EQ(Span(c, 12, 1, 9), "Choice : ");
    EXPECT_EQ(SpanBackground(c, 12, 10, 11), 1);

    Fresh();
    UpToTextColour("T");
    Answer(c, "14");
    for (const char* refused : {"0", "5", "9", "a", ""}) Answer(c, refused);
    Answer(c, "3");
    EXPECT_TRUE(RunsOutOfKeys());
    const BulletinOptions& o = session.options;
    EXPECT_EQ(o.borderTop.size(), 79u);
    EXPECT_EQ(o.borderTop[0], '\xC9');
    EXPECT_EQ(o.borderTop[7], '\xCA');
    EXPECT_EQ(o.borderTop[71], '\xCA');
    EXPECT_EQ(o.borderTop[78], '\xBB');
    EXPECT_EQ(o.titleBoxTop, std::string(7, ' ') + "\xC9" + std::string(63, '\xCD') + "\xBB");
    EXPECT_EQ(o.borderSide, "\xBA");
    EXPECT_NE(RowText(c, 1).find("your lines to be:"), std::string::npos);
}

TEST(BorderTable, StylesAreConsistent) {
    for (int style = 1; style <= 4; ++style) {
        const BorderStrings titled = BorderStyle(style, true), plain = BorderStyle(style, false);
        EXPECT_EQ(titled.top.size(), 79u);
        EXPECT_EQ(plain.top.size(), 79u);
        EXPECT_EQ(titled.bottom, plain.bottom);
        EXPECT_EQ(titled.titleBoxTop.size(), 72u);
        EXPECT_EQ(plain.titleBoxTop, "");
        EXPECT_EQ(titled.titleBoxTop[7], titled.top[0]);  // same corner glyphs
        EXPECT_EQ(plain.top.substr(1, 77), std::string(77, plain.top[1]));
        EXPECT_EQ(titled.side, style == 1 || style == 4 ? "\xB3" : "\xBA");
    }
}

TEST_F(QuestionnaireTest, PauseScreenAndAnswers) {
    const auto toPause = [&] {
        UpToTextColour();
        Answer(c, "14");
        Answer(c, "1");
        Answer(c, "12");
    };
    toPause();
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(Span(c, 1, 1, 44), "Would you like a pause in your bulletin? Y/N");
    EXPECT_EQ(CellAt(c, 1, 1).fg, 9);
    EXPECT_EQ(CellAt(c, 1, 40).fg, 12);
    EXPECT_EQ(CellAt(c, 1, 42).fg, 14);
    EXPECT_EQ(CellAt(c, 1, 43).fg, 11);
    EXPECT_EQ(CellAt(c, 1, 44).fg, 14);
    EXPECT_EQ(session.options.lineColourToken, "[lightred]");

    Fresh();
    toPause();
    QueueKeys(c, "\rxy\rb");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(Span(c, 2, 1, 73), "Would you like the pause (B)efore or (A)fter the Press ENTER to Continue?");
    EXPECT_EQ(CellAt(c, 2, 26).fg, 11);
    EXPECT_EQ(CellAt(c, 2, 27).fg, 14);
    EXPECT_EQ(CellAt(c, 2, 39).fg, 14);
    EXPECT_EQ(CellAt(c, 2, 73).fg, 12);
    EXPECT_EQ(Span(c, 3, 1, 56), "How long do you want the pause to be? (in seconds, 1-10)");
    EXPECT_EQ(CellAt(c, 3, 37).fg, 12);
    EXPECT_EQ(CellAt(c, 3, 39).fg, 11);
    EXPECT_EQ(CellAt(c, 3, 58).ch, '_');
    EXPECT_EQ(CellAt(c, 3, 58).bg, 0);
    EXPECT_EQ(session.options.pausePlacement, "B");

    Fresh();
    toPause();
    QueueKeys(c, "yb");
    for (const char* refused : {"0", "11", "05", " 7", "7 ", "7.", ""}) Answer(c, refused);
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(Span(c, 3, 58, 60), "_  ");  // cleared each time
    EXPECT_EQ(session.options.pauseSeconds, 0);
    Fresh();
    toPause();
    QueueKeys(c, "yb");
    Answer(c, "10");
    EXPECT_TRUE(RunsOutOfKeys());
    EXPECT_EQ(session.options.pauseSeconds, 10);
    EXPECT_NE(RowText(c, 1).find("You are given 17 lines"), std::string::npos);

    for (const auto& [keys, placement, seconds] :
         {std::tuple{"n", "", 0}, std::tuple{"N", "", 0}, std::tuple{"ya7\r", "A", 7}}) {
        Fresh();
        toPause();
        QueueKeys(c, keys);
        EXPECT_TRUE(RunsOutOfKeys());
        EXPECT_EQ(session.options.pausePlacement, placement);
        EXPECT_EQ(session.options.pauseSeconds, seconds);
    }
}

TEST_F(QuestionnaireTest, WholeRunToTheFile) {
    Answer(c, "nowhere.txt");
    Answer(c, Path());
    Answer(c, "[display]misc\\filechek");
    QueueKeys(c, "y");
    Answer(c, "ab");
    Answer(c, "7");
    Answer(c, "4");
    Answer(c, "8");
    QueueKeys(c, "ya");
    Answer(c, "1");
    Answer(c, "Hello");
    Answer(c, "q");
    EXPECT_FALSE(RunsOutOfKeys());
    const std::string top = "\xDA" + std::string(6, '\xC4') + "\xC1" + std::string(63, '\xC4') + "\xC1" +
                            std::string(6, '\xC4') + "\xBF";
    const std::string expected =
        "[lightcyan]Made with Tallowmire 1.01 by Kalderon (c) 2026\r\n"
        "[darkgray]       \xDA" + std::string(63, '\xC4') + "\xBF\r\n"
        "       [darkgray]\xB3[gray] " + std::string(30, ' ') + "ab" + std::string(29, ' ') + " [darkgray]\xB3\r\n"
        "[darkgray]" + top + "\r\n"
        "[darkgray]\xB3[gray] Hello" + std::string(70, ' ') + " [darkgray]\xB3\r\n"
        "[darkgray]\xC0" + std::string(77, '\xC4') + "\xD9\r\n"
        "                        [enter]\r\n"
        "[pause pause]\r\n"
        "[display]misc\\filechek\r\n";
    EXPECT_EQ(ReadFile(Path()), expected);
}
