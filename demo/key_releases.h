// Key releases, which the demo never reads, kept out of the program where
// the system allows it.
#pragma once

// Asks the window system to stop sending the demo's window key releases.
// Under sdl12-compat on X11, SDL 2 checks every key release for a key repeat
// by scanning all the input still waiting behind it, so the time a flood of
// key presses holds Escape back grows with the square of its size. The
// classic library looks only at the next event, and takes its keys on a
// parent window this leaves alone. Does nothing on other window systems or
// without a window.
void ignoreKeyReleases();
