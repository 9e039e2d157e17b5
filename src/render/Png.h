// Writing screen pictures as PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a picture of colour numbers (width x height) as an indexed PNG with
// the console palette. Throws RunFailure when the file cannot be written.
void WritePng(const std::string& path, const std::vector<uint8_t>& picture, int width, int height);
