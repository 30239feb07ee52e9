// What differs between the English and the Turkish program: the two scroll
// texts and when and where the second one follows the first. The scene is
// compiled once and reads kEdition; each program links one binding file
// (edition_binding_en.cpp or edition_binding_tr.cpp) that says which record
// kEdition is, so nothing chooses between them at compile time or run time.
#pragma once

#include <SDL/SDL.h>

struct Edition {
    const char* firstMessage;   // one line of printable ASCII, rendered once
    const char* secondMessage;  // follows the first, drawn from secondMessageStart on
    Uint32 secondMessageStart;  // SDL_GetTicks() value from which the second text shows
    Sint32 secondMessageOffset; // pixels from the first text's left edge to the second's
};

extern const Edition kEnglishEdition;
extern const Edition kTurkishEdition;

// The record this program is linked with, defined by its binding file.
extern const Edition& kEdition;
