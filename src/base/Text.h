// Text and number rules that decide which answers are accepted and where
// things land on the screen and in the file. Texts are CP437 byte strings.
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class Order { Less, Equal, Greater };

double TextToNumber(const std::string& text);
long long RoundToWhole(double value);  // nearest, halves to the even neighbour
double FloorToWhole(double value);
std::string UpperCase(const std::string& text);
std::string LowerCase(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);
std::string LeftPart(const std::string& text, long long n);
std::string RightPart(const std::string& text, long long n);
std::string Spaces(long long n);
std::string CharacterOf(int code);
int CodeOf(const std::string& text);
Order CompareText(const std::string& a, const std::string& b);
// The digits at the start of text as C reads a number (none give 0), in the
// 16 bits the board keeps: taken mod 65536, and negated mod 65536 when
// negative.
unsigned DigitsMod65536(std::string_view text, bool negative);
// The non-empty pieces of text between any of the separator characters.
std::vector<std::string> SplitFields(const std::string& text, const std::string& separators);
// Text (UTF-8) as lines of at most width characters, broken at spaces; a
// word wider than a line is cut, unless splitLongWords is false (a path
// then stands on a line of its own, whole).
std::vector<std::string> WrapAtWords(const std::string& text, size_t width, bool splitLongWords = true);
