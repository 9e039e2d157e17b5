// The full-screen questions that fill BulletinOptions.
#pragma once
#include "session/Session.h"

// Asks every question in order. Returns false when the first answer is Q
// (nothing is to be written), true when the options are complete.
bool RunQuestionnaire(Session& session);
