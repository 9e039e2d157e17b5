// MECCA in real editors no one here wrote: Vim and Neovim from Debian load
// the syntax file without an error, highlight a fixture's words by kind, and
// save a file of every code page 437 byte as it was; Neovim's own language
// client gets the server's diagnostic and hover.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/TestSupport.h"
#include "support/Tmux.h"

namespace {

const std::string kMecca = TALLOWMIRE_MECCA;
const std::string kVimFiles = TALLOWMIRE_VIM_FILES;

// The editor run headless on file with the syntax files on its runtime path,
// then commands; what it wrote to out (one line each) and its status.
int RunEditor(const std::string& editor, const std::string& file, const std::string& commands) {
    const std::string setup = "--cmd " + ShellQuote("set rtp^=" + kVimFiles) + " --cmd 'filetype on' --cmd 'syntax on'";
    const std::string command = editor == "vim"
                                    ? "vim -N -u NONE -i NONE -es " + setup + " " + ShellQuote(file) + " " + commands + " </dev/null >/dev/null 2>&1"
                                    : "nvim --headless -u NONE -i NONE " + setup + " " + ShellQuote(file) + " " + commands + " </dev/null >/dev/null 2>&1";
    return system(("timeout 60 " + command).c_str());
}

// A file of every byte but CR and LF, in CR LF lines of 32.
std::string EveryByte(bool endWithCtrlZ) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes += char(b);
        if (b % 32 == 31) bytes += "\r\n";
    }
    if (endWithCtrlZ) bytes += "end\x1a";
    return bytes;
}

}  // namespace

// Each word's highlight group, in Vim and in Neovim, with no error.
TEST(Editors, TheSyntaxFileHighlightsWordsByKind) {
    TempDir dir;
    WriteFile(dir.File("HELLO.MEC"), "[yellow]Hi [user] [/top][goto top] [[x] [ge sysop]s\r\n");
    const struct {
        int column;
        const char* group;
    } words[] = {{2, "meccaColour"}, {10, ""}, {14, "meccaData"}, {28, "meccaFlow"}, {29, "meccaFlow"}, {36, "meccaEscape"},
                 {42, "meccaTest"}};
    std::string probe = "let out = [&filetype, &fileencoding, v:errmsg]";
    for (const auto& w : words) probe += " | call add(out, synIDattr(synID(1," + std::to_string(w.column) + ",1),'name'))";
    for (const std::string editor : {"vim", "nvim"}) {
        SCOPED_TRACE(editor);
        const std::string out = dir.File(editor + ".out");
        ASSERT_EQ(RunEditor(editor, dir.File("HELLO.MEC"), "-c " + ShellQuote(probe + " | call writefile(out, '" + out + "')") + " -c 'qa!'"), 0);
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 3 + std::size(words)) << ReadFile(out);
        EXPECT_EQ(lines[0], "mecca");
        EXPECT_EQ(lines[1], "cp437");
        EXPECT_EQ(lines[2], "") << "an error: " << lines[2];
        for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(lines[3 + i], words[i].group) << "column " << words[i].column;
    }
}

// Opened and saved, a file of every code page 437 byte is as it was: in Vim
// every byte, in Neovim 0.7 all but a final Ctrl-Z (its DOS end-of-file mark).
TEST(Editors, EveryByteSavedAsItWas) {
    TempDir dir;
    for (const std::string editor : {"vim", "nvim"}) {
        SCOPED_TRACE(editor);
        const std::string file = dir.File(editor + ".mec");
        WriteFile(file, EveryByte(true));
        ASSERT_EQ(RunEditor(editor, file, "-c 'w!' -c 'qa!'"), 0);
        const std::string saved = ReadFile(file), whole = EveryByte(true);
        if (editor == "vim") {
            EXPECT_EQ(saved, whole) << ::testing::PrintToString(saved.substr(0, 80));
        } else {
            // Neovim 0.7 may drop a final Ctrl-Z where the file format is dos: every other byte stays.
            EXPECT_TRUE(saved == whole || saved == whole.substr(0, whole.size() - 1))
                << ::testing::PrintToString(saved.substr(saved.size() - 20));
        }
    }
}

// Neovim's own client (0.7: vim.lsp.start_client, buf_attach_client) opens a
// source with an unknown word: the diagnostic lands on its line, and a hover
// over [yellow] tells what it does.
TEST(Editors, NeovimsLanguageClientGetsDiagnosticsAndHover) {
    TempDir dir;
    WriteFile(dir.File("news.mec"), "[yellow]News\r\n[bogus]\r\n");
    const std::string out = dir.File("lsp.out");
    WriteFile(dir.File("client.lua"),
              "local id = vim.lsp.start_client({cmd = {'" + kMecca + "', '--lsp'}, root_dir = '" + dir.path + "', name = 'mecca'})\n"
              "vim.lsp.buf_attach_client(0, id)\n"
              "vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 50)\n"
              "local out = {}\n"
              "for _, d in ipairs(vim.diagnostic.get(0)) do table.insert(out, d.lnum .. ': ' .. d.message) end\n"
              "local answers = vim.lsp.buf_request_sync(0, 'textDocument/hover', {textDocument = {uri = vim.uri_from_bufnr(0)},\n"
              "  position = {line = 0, character = 3}}, 5000)\n"
              "for _, a in pairs(answers or {}) do if a.result then table.insert(out, 'hover: ' .. a.result.contents.value) end end\n"
              "vim.fn.writefile(out, '" + out + "')\n"
              "vim.cmd('qa!')\n");
    ASSERT_EQ(system(("timeout 60 nvim --headless -u NONE -i NONE " + ShellQuote(dir.File("news.mec")) + " -c " +
                      ShellQuote("luafile " + dir.File("client.lua")) + " </dev/null >/dev/null 2>&1")
                         .c_str()),
              0);
    const std::string said = ReadFile(out);
    EXPECT_NE(said.find("1: Undefined symbol: `bogus'"), std::string::npos) << said;
    EXPECT_NE(said.find("hover: **yellow**: sets the text colour to yellow"), std::string::npos) << said;
}
