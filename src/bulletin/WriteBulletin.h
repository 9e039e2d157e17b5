// The writer stage: the body entry screen and the bulletin file.
#pragma once
#include <string>

#include "session/Session.h"

constexpr int kBodyLineLimit = 17;

// The message above the body entry frame.
std::string BodyEntryMessage();

void WriteBulletin(Session& session);

