// The written bulletin checked after the run: compiled by our own MECCA
// compiler and its body lines played to the sample caller, so that the
// sysop learns of errors and of borders the board will not show in place.
#pragma once
#include <string>
#include <vector>

#include "session/Session.h"

// The lines to say, one each: the compiler's messages (FILE:LINE), then each
// body line whose right border the sample caller sees past column 80, or
// whose border's column cannot be known. Writes nothing.
std::vector<std::string> CheckBulletin(const Session& session);
