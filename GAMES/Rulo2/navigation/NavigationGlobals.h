#pragma once
// The navigation's globals: the path search's tables and requests, the perception's sources
// and occluders, the street pieces and the cars; each is defined beside the code that keeps it.
#include <cstdint>
#include <vector>

class CCar;
struct CarSound;
struct SNoiseSource;
struct SOccluder;

// Every car, by its listIndex, and its engine-sound record at the same index.
extern std::vector<CCar*> CarRegistry;
extern std::vector<CarSound*> CarSoundRegistry;
// Set while the cars' obstacle test leaves the hero out.
extern uint8_t CarTestSkipsHero;

// Neighbour offsets and step costs (thousandths of a cell) for directions 0..7.
extern const int32_t kNeighbourX[8];
extern const int32_t kNeighbourZ[8];
extern const int32_t kStepCost[8];

// Set to skip the lock test of doors.
extern uint8_t SkipLockTest;
// Set while every door counts as passable (an application mode other than the game).
extern uint8_t AllDoorsPassable;

extern std::vector<SNoiseSource> NoiseSources;

extern std::vector<SOccluder> Occluders;

// The bound every search over the table uses.
extern int32_t StreetPieceCount;
