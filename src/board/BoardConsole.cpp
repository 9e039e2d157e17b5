// The player's door to a console: the keys a caller types and the pause,
// through the console's front-end. Programs that show the screen link this;
// tallowmire-mecca, which plays files only to read what they show, links
// BoardKeyless instead, so that no console stands under the board.
#include <unistd.h>

#include "board/BoardIo.h"
#include "console/FrontEnd.h"

namespace board {

std::string TypedKey(Console& console) { return WaitKey(console); }

void ShowAndPause(Console& console) {
    FrontEndShow(console);
    usleep(500000);
}

}  // namespace board
