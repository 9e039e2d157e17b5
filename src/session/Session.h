// The record of one run of the writer: the console it runs on, what the
// configuration and the questionnaire give, and what it says at the end.
#pragma once
#include <string>
#include <vector>

#include "console/Console.h"
#include "records/RandomSource.h"
#include "records/Records.h"

struct Session {
    Console console;
    ProgramConfig config;
    BulletinOptions options;
    std::string configPath;
    std::string answerKey;  // the questionnaire's key variable, shared by its yes/no waits
    RandomSource random;
    std::string failure;  // what ended the run on the error screen
    int bodyLines = 0;    // body lines written to the bulletin
    std::vector<std::string> body;  // ... as they were typed
    int compilerStatus = 0;  // the compiler's wait status; 0 when it succeeded or none ran
    std::string compilerSaid;  // what it showed on the terminal (as far as kept)
    // What the program says on standard error after the run, below its last
    // screen, one line each.
    std::vector<std::string> report;
};
