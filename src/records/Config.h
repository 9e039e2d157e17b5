// The five-entry configuration file.
#pragma once
#include <string>

#include "records/Records.h"

// Reads the file at session.configPath into session.config.
void ReadConfig(Session& session);

// The entry rules on a file's bytes, for ReadConfig and its tests; name is
// the file as failures name it.
ProgramConfig ParseConfig(const std::string& bytes, const std::string& name = "the configuration file",
                          const std::string& hostPath = "");
