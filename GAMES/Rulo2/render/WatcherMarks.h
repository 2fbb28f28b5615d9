#pragma once
// The view cones of the watchers: a faint grey wedge of 90 degrees in front of
// every guard and video sensor, drawn at the end of the view passes in the
// planning and burglary phases.
#include "GAMES/Rulo2/behaviour/LogicQueries.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "LIBS/System/CVector.h"

// One triangle per drawn entry, in list order; nothing in REALTIME.
void DrawWatcherMarks(const CIdEntryList& list);
