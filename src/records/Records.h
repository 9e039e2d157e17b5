// The program-wide records of one run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/Console.h"
#include "records/RandomSource.h"

// Everything the questionnaire collects for one bulletin.
struct BulletinOptions {
    std::string outputPath;
    std::string extraMeccaLine;
    int hasTitle = 1;
    std::string title;
    int textColour = 0;
    std::string textColourToken;
    int lineColour = 0;
    std::string lineColourToken;
    std::string borderTop, borderBottom, borderSide, titleBoxTop;
    std::string pausePlacement;  // "B", "A" or empty
    int pauseSeconds = 0;
};

struct ProgramConfig {
    std::string headerFilePath;
    std::string compilerCommand;
};

// Where the configuration always comes from.
inline const std::string kConfigPath = "c:\\max\\trevolt\\trevolt.cfg";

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
    // What the program says on standard error after the run, below its last
    // screen, one line each.
    std::vector<std::string> report;
};
