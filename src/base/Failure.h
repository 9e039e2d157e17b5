// The one kind of run failure, and the two signals that travel past the
// spine to main: a test's key script run dry, and a terminal gone.
#pragma once
#include <stdexcept>
#include <string>

// A failing file, console, memory or command operation. Thrown where it
// happens, never caught by a stage; the run spine turns it into the error screen.
// what says what failed and why; hint, when set, what the sysop can do about it.
struct RunFailure : std::runtime_error {
    explicit RunFailure(const std::string& what, const std::string& hint = "")
        : std::runtime_error(what), hint(hint) {}
    std::string hint;
};

// Thrown by the headless front-end when a test's key script runs dry while the
// program waits for a key. Not a std::exception, so the spine lets it pass.
struct ScriptEnded {};

// Thrown by the terminal front-end when the terminal has gone away (end of
// input, hang-up). Not a std::exception: nothing can be shown any more.
struct TerminalLost {};
