// Writing screen pictures as PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture of colour numbers (width x height) as an indexed PNG with the
// console palette.
std::string EncodePng(const std::vector<uint8_t>& picture, int width, int height);

// Writes it as the file at path, replacing what is there whole (links
// followed, owner and mode kept; anything but a regular file refused).
// Throws RunFailure when the file cannot be written.
void WritePng(const std::string& path, const std::vector<uint8_t>& picture, int width, int height);
