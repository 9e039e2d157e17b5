#include "board/Board.h"

#include <algorithm>
#include <cctype>

#include "board/BoardIo.h"

namespace board {

// A key from the keyboard (interactive only): one with a character code.
// None when the sysop leaves with it: the play stops where it is.
bool RealKey(Board& b, char& key) {
    if (!b.options.interactive || b.result.left) return false;
    BoardSync(b.screen);
    for (;;) {
        const std::string typed = TypedKey(b.screen.console);
        if (typed.size() == 1) {
            key = typed[0];
            if (key == 0x03 || (!b.readingAnswer && LeavesPreview(typed))) {
                b.result.left = b.stopped = true;
                return false;
            }
            return true;
        }
    }
}

// The next key: from the keys given, else (interactive) from the keyboard.
// False when there is none.
bool NextKey(Board& b, char& key, bool take) {
    if (b.keyAt < b.options.keys.size()) {
        key = b.options.keys[b.keyAt] == '|' ? kEnter : b.options.keys[b.keyAt];
        if (take) ++b.keyAt;
        return true;
    }
    return RealKey(b, key);
}

// A line the caller types on the keyboard (interactive only), echoed as it
// is typed; Backspace takes a character back. False when nobody types.
bool TypedLine(Board& b, std::string& line) {
    line.clear();
    if (!b.options.interactive) return false;
    for (char key; RealKey(b, key) && key != kEnter;) {
        if (key == '\b' || key == 0x7F) {
            if (line.empty()) continue;
            line.pop_back();
            SendRubout(b);
        } else if (uint8_t(key) >= 0x20) {
            line += key;
            SendGlyph(b, uint8_t(key));
        }
    }
    return true;
}

// The caller's answer at a wait that reads a line: a key given (echoed here),
// or the first character of a typed line; Enter for an empty one. With hot
// keys a single key, echoed after the attribute, Enter as a blank.
bool Answer(Board& b, char& key) {
    if (b.options.hotKeys) {
        if (!NextKey(b, key)) return false;
        ResendAttribute(b);
        SendGlyph(b, uint8_t(key == kEnter ? ' ' : key));
        return true;
    }
    if (b.keyAt < b.options.keys.size()) {
        NextKey(b, key);
        if (key != kEnter) SendGlyph(b, uint8_t(key));
        return true;
    }
    std::string line;
    if (!TypedLine(b, line)) return false;
    key = line.empty() ? kEnter : line[0];
    return true;
}

// The More prompt; Quit when the caller answers n.
End More(Board& b, DisplayState& st) {
    const bool tty = b.options.tty;
    for (;;) {
        if (!tty) Send(b, "\x1b[K");
        SendText(b, "More [Y,n,=]? ");
        // A key given that More does not take waits for the next wait.
        char key = kEnter, next = 0;
        const bool given = b.keyAt < b.options.keys.size() && NextKey(b, next, false);
        if (!given || std::string("\rYyNn=").find(next) != std::string::npos) Answer(b, key);
        SendCarriageReturn(b);
        if (tty) {  // no erase sequence: 18 blanks over the prompt's start, counted
            SendText(b, std::string(18, ' '));
            SendCarriageReturn(b);
        } else {
            Send(b, "\x1b[K");
        }
        RestartMoreCount(b);
        const char answer = char(std::toupper(uint8_t(key)));
        if (answer == 'N') return End::Quit;
        if (answer == '=') st.nonStop = true;
        if (answer == 'N' || answer == '=' || answer == 'Y' || key == kEnter) return End::Going;
        SendText(b, "Use \"Y\" for YES, \"N\" for NO, and \"=\" for non-stop.  ");
    }
}

End MoreCheck(Board& b, DisplayState& st) {
    // The board's count is unsigned: a move to line 0 or above the screen prompts too.
    const bool full = b.out.displayLine >= b.length || b.out.displayLine <= 0;
    if (!st.moreOn || b.out.displayColumn != 1 || !full) return End::Going;
    if (st.nonStop) {
        RestartMoreCount(b);
        return End::Going;
    }
    return More(b, st);
}

void PressEnter(Board& b, DisplayState& st, FileRun& r) {
    SendText(b, "Press ENTER to continue ");
    for (char key; NextKey(b, key) && key != kEnter;) {
    }
    SendLineEnd(b);
    RestartMoreCount(b);
    st.nonStop = false;
    r.skipNextLf = true;
}

End Menu(Board& b, DisplayState& st, const std::string& accepted) {
    st.nonStop = false;
    RestartMoreCount(b);
    b.lastMenuAnswer.clear();
    std::string list = accepted;
    for (char& ch : list) ch = char(std::toupper(uint8_t(ch)));
    for (;;) {
        char key;
        b.readingAnswer = true;
        const bool answered = Answer(b, key);
        b.readingAnswer = false;
        if (!answered) {
            b.result.waiting = true;
            Stop(b, "the display waits at a [menu] for one of \"" + accepted + "\": no keys left");
            return End::Stop;
        }
        SendLineEnd(b);
        const bool emptyAccepted = !st.answersRequired || list.find('|') != std::string::npos;
        std::string answer;
        if (key == kEnter && emptyAccepted) answer = "|";
        else if (key == ' ' && emptyAccepted) answer = " ";
        else if (key != kEnter && key != ' ' && list.find(char(std::toupper(uint8_t(key)))) != std::string::npos)
            answer = std::string(1, char(std::toupper(uint8_t(key))));
        if (!answer.empty()) {
            b.lastMenuAnswer = answer;
            return End::Going;
        }
        if (uint8_t(key) >= 0x20) SendText(b, std::string("I don't understand \"") + key + "\".  ");
        SendText(b, b.options.pipes ? "|prTry again: |in" : "Try again: ");
    }
}

End ReadAnswer(Board& b, DisplayState& st) {
    std::string answer;
    b.readingAnswer = true;
    TypedLine(b, answer);  // the sample caller types nothing: only a real one answers
    b.readingAnswer = false;
    SendLineEnd(b);
    b.caller.answer = answer;
    RestartMoreCount(b);
    const bool meaningful = std::any_of(answer.begin(), answer.end(),
                                        [](char ch) { return std::isalnum(uint8_t(ch)) || uint8_t(ch) >= 0x7F; });
    if (st.answersRequired && !meaningful) {
        SendText(b, b.options.pipes ? "|prTry again: |in" : "Try again: ");
        b.result.waiting = true;
        Stop(b, "the display waits at a [readln] that needs an answer");
        return End::Stop;
    }
    return End::Going;
}

}  // namespace board
