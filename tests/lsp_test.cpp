// tallowmire-mecca --lsp as an editor meets it: a real child process spoken
// to through its standard input and output, message by message.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Cp437.h"
#include "lsp/LanguageServer.h"
#include "support/TestSupport.h"

using json = nlohmann::json;

namespace {

const std::string kMecca = TALLOWMIRE_MECCA;

// The server, and what it has sent that the test has not taken yet.
struct Server {
    Server() {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (const int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
            execl(kMecca.c_str(), kMecca.c_str(), "--lsp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = in[1];
        from = out[0];
    }
    ~Server() {
        if (to >= 0) close(to);
        close(from);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    void Raw(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(to, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += size_t(n);
        }
    }
    void Send(const json& message) {
        const std::string body = message.dump();
        Raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    void Request(int id, const std::string& method, const json& params = json::object()) {
        Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void Notify(const std::string& method, const json& params) {
        Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // The next message, framed as the protocol says (every byte the server
    // writes must be one); null after 10 seconds or at the end.
    json Next() {
        for (;;) {
            if (const size_t end = seen.find("\r\n\r\n"); end != std::string::npos) {
                EXPECT_EQ(seen.rfind("Content-Length: ", 0), 0u) << seen.substr(0, 80);
                const size_t length = std::stoul(seen.substr(16, end - 16));
                if (seen.size() >= end + 4 + length) {
                    const json message = json::parse(seen.substr(end + 4, length));
                    seen.erase(0, end + 4 + length);
                    return message;
                }
            }
            pollfd p{from, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return nullptr;
            char buffer[65536];
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n <= 0) return nullptr;
            seen.append(buffer, size_t(n));
        }
    }
    // The answer to request id (notifications before it are kept in order).
    json Answer(int id) {
        for (json m = Next(); !m.is_null(); m = Next()) {
            if (m.contains("id") && m["id"] == id) return m;
            notes.push_back(m);
        }
        return nullptr;
    }
    json Diagnostics() {
        for (size_t i = 0; i < notes.size(); ++i)
            if (notes[i].value("method", "") == "textDocument/publishDiagnostics") {
                const json found = notes[i]["params"];
                notes.erase(notes.begin() + long(i));
                return found;
            }
        for (json m = Next(); !m.is_null(); m = Next())
            if (m.value("method", "") == "textDocument/publishDiagnostics") return m["params"];
        return nullptr;
    }
    int Ended() {
        close(to);
        to = -1;
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid = -1;
    int to = -1, from = -1;
    std::string seen;
    std::vector<json> notes;
};

json At(int line, int character) { return {{"line", line}, {"character", character}}; }

json OnDocument(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", At(line, character)}};
}

}  // namespace

// A session as an editor has it: open, messages at the word, hover,
// completion, labels, symbols, a change, the compile command, shutdown.
TEST(LanguageServer, AnEditingSession) {
    TempDir dir;
    WriteFile(dir.File("inc.mec"), "[bogus2]\r\n");
    const std::string uri = "file://" + dir.File("news.mec");
    WriteFile(dir.File("news.mec"), "[yellow]News\r\n");
    Server s;
    s.Request(1, "initialize", {{"capabilities", json::object()}});
    const json init = s.Answer(1);
    ASSERT_TRUE(init.contains("result")) << init;
    EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
    s.Notify("initialized", json::object());
    const std::string text = "[yellow]Hi [bogus]\r\n[goto end]x[/end]\r\n[include inc.mec]\r\n";
    s.Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "mecca"}, {"version", 1}, {"text", text}}}});
    json d = s.Diagnostics();
    ASSERT_FALSE(d.is_null());
    ASSERT_GE(d["diagnostics"].size(), 1u) << d;
    bool undefined = false, included = false;
    for (const json& m : d["diagnostics"]) {
        if (m["message"] == "Undefined symbol: `bogus'") {
            undefined = true;
            EXPECT_EQ(m["severity"], 1);
            EXPECT_EQ(m["range"]["start"], At(0, 12));
            EXPECT_EQ(m["range"]["end"], At(0, 17));
        }
        if (m["message"].get<std::string>().find("inc.mec:1: ") != std::string::npos) {
            included = true;
            EXPECT_EQ(m["range"]["start"]["line"], 2);  // on the [include] that brings it in
        }
    }
    EXPECT_TRUE(undefined) << d;
    EXPECT_TRUE(included) << d;

    s.Request(2, "textDocument/hover", OnDocument(uri, 0, 3));
    const std::string hover = s.Answer(2)["result"]["contents"]["value"];
    EXPECT_NE(hover.find("yellow (colour 14)"), std::string::npos) << hover;
    s.Request(3, "textDocument/hover", OnDocument(uri, 1, 2));
    const std::string gotoHover = s.Answer(3)["result"]["contents"]["value"];
    EXPECT_NE(gotoHover.find("0f 56"), std::string::npos) << gotoHover;

    // An [include] of a file the editor has open reads the editor's text.
    const std::string incUri = "file://" + dir.File("inc.mec");
    s.Notify("textDocument/didOpen", {{"textDocument", {{"uri", incUri}, {"version", 1}, {"text", "[ge sysop]fine\r\n"}}}});
    s.Diagnostics();  // inc.mec's own
    s.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", text}}}}});
    d = s.Diagnostics();
    for (const json& m : d["diagnostics"]) EXPECT_EQ(m["message"].get<std::string>().find("inc.mec:1: "), std::string::npos) << m;
    s.Request(40, "textDocument/hover", OnDocument(incUri, 0, 2));
    const std::string levels = s.Answer(40)["result"]["contents"]["value"];
    EXPECT_NE(levels.find("passes for Sysop, Hidden"), std::string::npos) << levels;
    s.Notify("textDocument/didClose", {{"textDocument", {{"uri", incUri}}}});
    s.Diagnostics();

    s.Request(4, "textDocument/completion", OnDocument(uri, 1, 1));
    bool cls = false;
    const json words = s.Answer(4);
    for (const json& item : words["result"])
        if (item["label"] == "cls") cls = item["detail"].get<std::string>().find("clears") != std::string::npos;
    EXPECT_TRUE(cls);
    s.Request(5, "textDocument/completion", OnDocument(uri, 1, 6));
    const json labels = s.Answer(5)["result"];
    ASSERT_EQ(labels.size(), 1u) << labels;
    EXPECT_EQ(labels[0]["label"], "end");
    s.Request(51, "textDocument/completion", OnDocument(uri, 2, 9));  // after "[include "
    const json offered = s.Answer(51);
    std::vector<std::string> files;
    for (const json& item : offered["result"]) files.push_back(item["label"]);
    EXPECT_EQ(files, (std::vector<std::string>{"inc.mec", "news.mec"})) << offered;

    s.Request(6, "textDocument/definition", OnDocument(uri, 1, 7));
    EXPECT_EQ(s.Answer(6)["result"]["range"]["start"], At(1, 12));
    s.Request(7, "textDocument/definition", OnDocument(uri, 2, 11));
    EXPECT_EQ(s.Answer(7)["result"]["uri"], "file://" + dir.File("inc.mec"));
    s.Request(8, "textDocument/references", {{"textDocument", {{"uri", uri}}}, {"position", At(1, 13)},
                                             {"context", {{"includeDeclaration", true}}}});
    EXPECT_EQ(s.Answer(8)["result"].size(), 2u);
    s.Request(9, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(s.Answer(9)["result"].size(), 2u);  // the label and the include
    s.Request(10, "textDocument/codeLens", {{"textDocument", {{"uri", uri}}}});
    EXPECT_EQ(s.Answer(10)["result"][0]["command"]["command"], "tallowmire.compile");

    // An incremental change mends the word; a full one breaks the line again.
    s.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                        {"contentChanges", {{{"range", {{"start", At(0, 12)}, {"end", At(0, 17)}}}, {"text", "red"}}}}});
    d = s.Diagnostics();
    for (const json& m : d["diagnostics"]) EXPECT_EQ(m["message"].get<std::string>().find("bogus'"), std::string::npos) << m;
    s.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 4}}},
                                        {"contentChanges", {{{"text", "\xe2\x98\xba[yelow]\r\n"}}}}});
    d = s.Diagnostics();
    ASSERT_EQ(d["diagnostics"].size(), 2u) << d;  // the label's warning and its error
    EXPECT_EQ(d["diagnostics"][1]["range"]["start"], At(0, 2));  // after the smiling face, byte 01

    // The command compiles the file as saved, and says the buffer differs.
    s.Request(11, "workspace/executeCommand", {{"command", "tallowmire.compile"}, {"arguments", {uri}}});
    const std::string said = s.Answer(11)["result"];
    EXPECT_NE(said.find("unsaved changes"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(dir.File("news.bbs")), "\x16\x01\x10\x8eNews\r\n");
    s.Request(12, "shutdown");
    EXPECT_TRUE(s.Answer(12)["result"].is_null());
    s.Notify("exit", json::object());
    EXPECT_EQ(s.Ended(), 0);
}

// Words part where the compiler parts them: at ";" too, so that hover and
// completion see the word the compiler reads ([iftime]'s operators after it).
TEST(LanguageServer, WordsPartAsTheCompilerPartsThem) {
    TempDir dir;
    const std::string uri = "file://" + dir.File("semi.mec");
    Server s;
    s.Request(1, "initialize", {{"capabilities", json::object()}});
    s.Answer(1);
    s.Notify("initialized", json::object());
    s.Notify("textDocument/didOpen",
             {{"textDocument", {{"uri", uri}, {"languageId", "mecca"}, {"version", 1}, {"text", "[yellow;blink]x\r\n[red;iftime ]\r\n"}}}});
    s.Diagnostics();
    s.Request(2, "textDocument/hover", OnDocument(uri, 0, 10));  // in "blink"
    const json answer = s.Answer(2);
    ASSERT_TRUE(answer["result"].is_object()) << answer;
    const std::string hover = answer["result"]["contents"]["value"];
    EXPECT_NE(hover.find("blink"), std::string::npos) << hover;
    EXPECT_EQ(hover.find("yellow"), std::string::npos) << hover;
    s.Request(4, "textDocument/completion", OnDocument(uri, 1, 12));  // after "[red;iftime "
    std::vector<std::string> operators;
    const json offered = s.Answer(4);
    for (const json& item : offered["result"]) operators.push_back(item["label"]);
    EXPECT_EQ(operators, (std::vector<std::string>{"gt", "lt", "eq", "ne", "ge", "le"})) << offered;
    s.Request(3, "shutdown");
    s.Answer(3);
    s.Notify("exit", json::object());
    EXPECT_EQ(s.Ended(), 0);
}

// Bad input gets the protocol's errors, and the server goes on: malformed
// JSON, an unknown method, a request before initialize, a body shorter
// than its header says, a message over 64 MiB, a file that vanished.
TEST(LanguageServer, BadInputGetsTheProtocolsErrors) {
    Server s;
    s.Request(1, "textDocument/hover", json::object());
    EXPECT_EQ(s.Answer(1)["error"]["code"], -32002);
    s.Request(2, "initialize");
    ASSERT_TRUE(s.Answer(2).contains("result"));
    s.Raw("Content-Length: 7\r\n\r\n{broken");
    const json parse = s.Next();
    EXPECT_EQ(parse["error"]["code"], -32700) << parse;
    s.Request(3, "no/such/method");
    EXPECT_EQ(s.Answer(3)["error"]["code"], -32601);
    s.Request(4, "textDocument/hover", {{"textDocument", 5}});
    EXPECT_EQ(s.Answer(4)["error"]["code"], -32602);
    s.Raw("Content-Length: " + std::to_string((64u << 20) + 1) + "\r\n\r\n" + std::string((64u << 20) + 1, ' '));
    const json tooLong = s.Next();
    EXPECT_EQ(tooLong["error"]["code"], -32600) << tooLong;
    s.Request(5, "workspace/executeCommand", {{"command", "tallowmire.compile"}, {"arguments", {"file:///no/such/file.mec"}}});
    EXPECT_NE(s.Answer(5)["result"].get<std::string>().find("File not found"), std::string::npos);
    s.Notify("exit", json::object());  // no shutdown first: status 1
    EXPECT_EQ(s.Ended(), 1);
}

// The editor's text back to the file's bytes: every CP437 character, the
// pictures of 00-1F and 7F and the control characters themselves, U+00A0
// as FF; a character outside CP437 is "?" and named by its place.
TEST(LanguageServer, EditorTextBackToTheFilesBytes) {
    std::string pictures, controls, all;
    for (int b = 1; b < 256; ++b) {  // 00's picture is a blank, which stays a blank
        all += char(b);
        const char32_t u = Cp437ToUnicode[b];  // as an editor decoding CP437 shows the byte
        if (u < 0x80) pictures += char(u);
        else if (u < 0x800) pictures += std::string{char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
        else pictures += std::string{char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
        if (b < 0x20 || b == 0x7f) controls += char(b);
        if (b == 1) controls = std::string(1, '\0') + controls;
    }
    EXPECT_EQ(EditorTextToCp437(pictures), all);
    EXPECT_EQ(EditorTextToCp437(controls), controls);
    EXPECT_EQ(EditorTextToCp437("\xc2\xa0"), "\xff");
    std::vector<size_t> unknown;
    EXPECT_EQ(EditorTextToCp437("a\xef\xbf\xbd" "b\xe4\xb8\xad", &unknown), "a?b?");
    EXPECT_EQ(unknown, (std::vector<size_t>{1, 5}));
}
