// The hand-off to the compiler the configuration names (entry 4).
#pragma once
#include <string>

#include "session/Session.h"

// The command line: compilerCommand, a space and the output path quoted for
// /bin/sh, so that the command gets the path as typed as one argument.
std::string CompilerCommandLine(const std::string& compilerCommand, const std::string& outputPath);
// Runs the command line through /bin/sh on the cleared screen and waits for
// it; a blank compilerCommand runs nothing. The child's environment also
// carries TALLOWMIRE_OUTPUT, the host path of the bulletin. A compiler that
// fails is noted in session.compilerStatus and session.report.
void RunCompiler(Session& session);
