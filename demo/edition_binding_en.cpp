// Links the English texts into the program.
#include "edition.h"

const Edition& kEdition = kEnglishEdition;
