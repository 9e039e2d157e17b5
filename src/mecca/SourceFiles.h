// The MECCA compiler over the host's files: the source and its [include]s
// and [copy]s found as the board's tools find them.
#pragma once
#include <string>
#include <string_view>

#include "mecca/Compiler.h"

// [include] names are taken beside the file that names them (a rooted DOS
// name as it is), [copy] names from the current folder; DOS paths are
// resolved as the program resolves them.
LoadedSource LoadSourceFile(SourceRole role, const std::string& includerHost, std::string_view name, size_t limit);
// Where LoadSourceFile looks for a name.
std::string SourceHostPath(SourceRole role, const std::string& includerHost, std::string_view name);

// From now on [include] and [copy] read only inside folder (a real path;
// "" for anywhere): the preview's --root, the board's folder.
void KeepIncludesInside(const std::string& folder);

// Compiles the named source file (a DOS path, or a host path as it is).
CompiledDisplay CompileMeccaFile(MeccaRun& run, const std::string& name);

// Compiles source text held in memory, named name for messages and for the
// folder its [include]s are found in.
CompiledDisplay CompileMeccaText(MeccaRun& run, const std::string& name, const std::string& text);
