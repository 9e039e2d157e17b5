// The last screen of a run.
#pragma once
#include "console/Console.h"

void ShowClosingScreen(Console& console);
