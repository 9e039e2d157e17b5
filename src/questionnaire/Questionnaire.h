// The full-screen questions that fill BulletinOptions, then the hand-over to
// the writer (or the closing screen when the first answer is Q).
#pragma once
#include "app/Records.h"

void RunQuestionnaire(Session& session);
