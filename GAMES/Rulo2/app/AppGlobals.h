#pragma once
// State of the application shell that the lower libraries read.

#include <cstdint>
#include <string>
#include <vector>

class CObjectNode;
class CSoundSample;
class CWorldObject;

// 1 while the program runs as the game, 0 while it runs as the editor.
extern uint8_t GameModeFlag;

// The LOGGING switch: LogPrintf writes only while it is set. Off by default.
extern uint8_t LoggingSwitch;

// The application log file: the working folder at start-up joined with "log.txt".
extern std::string LogFilePath;

// The programs find their installation from their own path, wherever they are started: the
// program's folder becomes the working folder before anything is read. The folder it was
// started in is kept (empty when it was the program's own) for the names given relative to it.
extern std::string StartFolder;
void EnterProgramFolder();
// A name from the command line as a path that still means the same file in the program's folder.
std::string FromStartFolder(const std::string& name);

// While set, screens, boxes and the window title show text keys raw instead of their dialog
// texts. Cleared at start-up.
extern uint8_t ShowKeysFlag;

// The CD track that plays, -1 when none.
extern int32_t CurrentTrack;

// The sounds of the definition file in file order; and per line, the name and the
// file name as written (the editor's sound lists).
extern std::vector<CSoundSample*> SoundList;
extern std::vector<std::string> SoundNames;
extern std::vector<std::string> SoundFiles;
// Handles of accepted sound requests count from 1.
extern int32_t SoundRequestCounter;

// Game state the saved game carries beside the world's objects.
extern std::vector<CWorldObject*> KnownPeople;
// The cars the gang owns: the gang car list that a new game starts with the hero car.
extern std::vector<CObjectNode*>& Possessions;
// Set when the program loads; cleared when a game is loaded (the options screen reads it).
extern uint8_t OptionsFirstStart;
// The plan: its car and the latest clock reached while it was recorded.
extern CObjectNode* PlanCar;
// The chosen car's capacity (its type record's ratio x 100), written with PlanCar.
extern float PlanCarCapacity;
extern int32_t PlanRecordedEndTime;

// The interface's mode words that the game step sets.
extern int32_t HudBarMode;
extern int32_t MapMenuMode;
// Read by the results screen: 0 for the burglaries 11, 16 and 17, where a task enables success.
extern int32_t ResultsSwitch;

// Builds LogFilePath from the current folder and hands the switch and the path
// to LogPrintf. With the switch on, the previous run's log is deleted so the
// file holds only this run. Call once the command line has been read.
void InitAppLog();
