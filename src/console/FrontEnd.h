// What the console needs of whatever shows it. Two implementations are linked
// in, one per program: the terminal front-end, and the headless one for tests.
#pragma once
#include <string>

#include "console/Console.h"

// Brings the display up to date with the model.
void FrontEndShow(Console& console);
// Moves at most one key into console.keys, waiting up to timeoutMs for it:
// 0 only looks, -1 waits as long as it takes. Returns whether a key was queued.
bool FrontEndFetchKey(Console& console, int timeoutMs);
// Called after each step of an animation: shows a frame when one is due and
// keeps the animation to a pace the eye can follow.
void FrontEndAnimationStep(Console& console);
// Gives the terminal to a child process in its normal state. Returns the
// path of the terminal the child is to have (a pseudo-terminal that the
// front-end relays and keeps a copy of, to show again when the program
// ends), or "" when the child keeps the program's own.
std::string FrontEndHandOver(Console& console);
// Waits for the child to end, relaying its terminal meanwhile, and returns
// its wait status; shown gets what it wrote there (the end of it), where the
// front-end relayed it. A signal that ends the program meanwhile restores the
// terminal at once, goes to the child's process group, and ends the group
// after two seconds if it is still there.
int FrontEndWaitChild(Console& console, int pid, std::string& shown);
// Takes the terminal back: its modes, character set and colours are reset
// and the screen is painted in full.
void FrontEndTakeBack(Console& console);
