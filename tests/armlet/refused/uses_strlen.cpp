// Armlet code that calls the C library: the linked form's check refuses it,
// naming CountLetters.
#include <cstring>

#include <tessalo/tessalo.h>

int CountLetters(const char* text) { return static_cast<int>(std::strlen(text)); }
