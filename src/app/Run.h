// The fixed sequence of stages of one run, and the single error exit.
#pragma once
#include "session/Session.h"

constexpr int kExitClosing = 0;
constexpr int kExitError = 1;
constexpr int kExitCompileFailed = 3;

// Runs every stage in order. Returns the exit status: 0 after the closing
// screen, 1 after the error screen, 3 after the closing screen when the
// bulletin was written but the compiler failed. session.report then holds
// what to say about the run.
int RunProgram(Session& session);

// Shows the error screen. Reached only from RunProgram, for any failure.
void ErrorExit(Console& console);
