// The writer stage: body entry screen, then compile hand-off and closing screen.
#pragma once
#include <string>

#include "app/Records.h"

constexpr int kBodyLineLimit = 17;

// The message above the body entry frame.
std::string BodyEntryMessage();

void WriteBulletin(Session& session);

// Runs compilerCommand + " " + outputPath through /bin/sh on the cleared
// screen, waits for it and ignores its result. The child's environment also
// carries TALLOWMIRE_OUTPUT, the host path of the bulletin.
void RunCompiler(Console& console, const std::string& compilerCommand, const std::string& outputPath);
void ShowClosingScreen(Console& console);
