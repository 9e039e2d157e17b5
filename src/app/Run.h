// The fixed sequence of stages of one run, and the single error exit.
#pragma once
#include "app/Records.h"

constexpr int kExitClosing = 0;
constexpr int kExitError = 1;

// Runs every stage in order. Returns the exit status: 0 after the closing
// screen, 1 after the error screen.
int RunProgram(Session& session);

// Shows the error screen. Reached only from RunProgram, for any failure.
void ErrorExit(Console& console);
