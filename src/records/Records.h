// The program-wide records of one run.
#pragma once
#include <string>

#include "host/Identity.h"
#include <vector>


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
    // Whose rights the header is read and entry 4 is run with: the
    // configuration's owner in a run by root, else the run's own.
    Identity owner = OwnIdentity();
};

// Where the configuration always comes from.
inline const std::string kConfigPath = "c:\\max\\trevolt\\trevolt.cfg";
