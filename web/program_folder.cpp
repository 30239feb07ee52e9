#include "program_folder.h"

// The page's data files are preloaded into the working folder of its virtual
// file system; there is no program file to stand beside.
std::string programFolder() { return std::string(); }
