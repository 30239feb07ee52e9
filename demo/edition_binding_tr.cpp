// Links the Turkish texts into the program.
#include "edition.h"

const Edition& kEdition = kTurkishEdition;
