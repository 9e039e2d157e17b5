// What a program sets up about its process before anything else.
#pragma once

// Opens /dev/null on each of standard input, output and error that is
// closed, so that no file the program opens later takes their numbers (and
// the program's own messages never land in a bulletin).
void OpenStandardDescriptors();
