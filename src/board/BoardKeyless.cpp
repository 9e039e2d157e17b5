// The player without a console: a file played only to read what it shows
// is never interactive, so nobody is asked for a key and nothing pauses.
#include "base/Failure.h"
#include "board/BoardIo.h"

namespace board {

std::string TypedKey(Console&) { throw RunFailure("no keyboard: this program plays display files without one"); }

void ShowAndPause(Console&) {}

}  // namespace board
