// The five-entry configuration file.
#pragma once
#include <string>

#include "records/Records.h"

// Reads the configuration file at configPath (a DOS path).
ProgramConfig ReadConfig(const std::string& configPath);

// In a run by root, refuses (a RunFailure naming it) a file anyone may
// change: its own mode, or a folder on its way.
void RefuseChangeableByAnyone(const std::string& name, const std::string& hostPath);

// The entry rules on a file's bytes, for ReadConfig and its tests; name is
// the file as failures name it.
ProgramConfig ParseConfig(const std::string& bytes, const std::string& name = "the configuration file",
                          const std::string& hostPath = "");
