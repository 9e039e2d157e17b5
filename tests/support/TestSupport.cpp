#include "support/TestSupport.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/Run.h"
#include "base/Failure.h"
#include "host/LastWords.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tallowmire-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::string Extended(int code) { return std::string(1, '\0') + char(code); }

void Answer(Console& console, const std::string& text) {
    QueueKeys(console, text);
    console.keys.push_back("\r");
}

SampleDrive::SampleDrive(const std::string& header, const std::string& compiler) {
    WriteFile(dir.File("MAX/TREVOLT/TREVOLT.CFG"),
              "Tallowmire test\r\nC:\\MAX\\HEADER.MEC\r\n0\r\n" + compiler + "\r\nend\r\n");
    WriteFile(dir.File("MAX/HEADER.MEC"), header);
    setenv("TALLOWMIRE_DRIVE_C", dir.path.c_str(), 1);
}

SampleDrive::~SampleDrive() { unsetenv("TALLOWMIRE_DRIVE_C"); }

int RunScripted(Session& session) {
    try {
        return RunProgram(session);
    } catch (const ScriptEnded&) {
        TakeLastWords(session.report);  // as a run that ends here would
        return -1;
    }
}

std::vector<std::string> ScreenRows(const Console& console) {
    std::vector<std::string> rows;
    for (int row = 1; row <= kRows; ++row) {
        std::string text = RowText(console, row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

std::string Span(const Console& console, int row, int first, int last) {
    return RowText(console, row).substr(first - 1, last - first + 1);
}

int SpanColour(const Console& console, int row, int first, int last) {
    const int colour = CellAt(console, row, first).fg;
    for (int column = first; column <= last; ++column)
        if (CellAt(console, row, column).fg != colour) return -1;
    return colour;
}

int SpanBackground(const Console& console, int row, int first, int last) {
    const int colour = CellAt(console, row, first).bg;
    for (int column = first; column <= last; ++column)
        if (CellAt(console, row, column).bg != colour) return -1;
    return colour;
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string DecodeCase(const std::string& text) {
    if (const size_t times = text.rfind(" x "); times != std::string::npos && times > 0 &&
                                               text.find_first_not_of("0123456789", times + 3) == std::string::npos) {
        const std::string one = DecodeCase(text.substr(0, times));
        std::string run;
        for (int i = std::atoi(text.c_str() + times + 3); i > 0; --i) run += one;
        return run;
    }
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() && std::isxdigit(uint8_t(text[i + 2])) &&
            std::isxdigit(uint8_t(text[i + 3]))) {
            bytes += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string Flat(const std::string& text) {
    std::string flat;
    for (const char ch : text) {
        const char c = ch == '\n' || ch == '\r' ? ' ' : ch;
        if (c == ' ' && !flat.empty() && flat.back() == ' ') continue;
        flat += c;
    }
    return flat;
}

size_t LongestRunWritten(const std::string& source) {
    size_t longest = 0, run = 0;
    int byte = -1;
    for (size_t i = 0; i < source.size(); ++i) {
        const char ch = source[i];
        if (ch == '[') {  // "[[" (a "[" of its own) or a bracket: either ends the run
            if (i + 1 < source.size() && source[i + 1] == '[') ++i;
            else i = std::min(source.find(']', i), source.size());
            byte = -1, run = 0;
            continue;
        }
        if (ch == '\r' || ch == '\n') {
            byte = -1, run = 0;
            continue;
        }
        run = uint8_t(ch) == byte ? run + 1 : 1;
        byte = uint8_t(ch);
        longest = std::max(longest, run);
    }
    return longest;
}
