/*
 * Defines the show-keys flag that message box captions read; off at start.
 */
#include "GAMES/Rulo2/app/AppGlobals.h"

uint8_t ShowKeysFlag = 0;
