#pragma once
// Saved games ("GAME" files in the save folder) and plan files ("BURG" files in
// the current plans folder), with the plans a saved game keeps beside it.
//
// Every file is built in memory by the chunk writer and then written in one
// atomic step, so a failed save leaves the previous file as it was.
#include <cstdint>
#include <string>
#include <vector>

// The plan files are listed, saved and loaded wherever the saved games are.
#include "GAMES/Rulo2/app/PlanFile.h"

class CChunkReader;
class CChunkWriter;
class CTexture;
class CWorldObject;
class IDirectDrawSurface7;

// Chunk bodies above this fail a game or plan file.
constexpr uint32_t kMaxSaveChunk = 1000000;
// The preview picture of a caption: 256 x 256 intensity bytes.
constexpr int32_t kPreviewSize = 256;

class CSaveManager
{
public:
    IDirectDrawSurface7* previewSurface = nullptr;
    uint8_t usePreviewSurface = 0;
    std::string savegameFolder;
    std::string plansFolder;
};
extern CSaveManager SaveManager;

// "<base>\Savegame" and "<base>\Savegame\CurrentPlans", each made when missing, after
// RecoverSaveFolders.
void CreateSaveFolders(const char* base);
// "%s\n(%02d/%02d/%4d  %02d:%02d)"; an empty title becomes the text of "MENU_OP_NOTITLE".
std::string FormatSaveCaption(const std::string& title, int day, int month, int year, int hour, int minute);
std::string FormatSaveCaptionNow(const std::string& title);
// A name without '\' lies in the savegame folder.
std::string SavePath(const std::string& file);

bool SaveGameWithTitle(const std::string& file, const std::string& title, bool usePreviewSurface);
bool SaveGame(const std::string& path, const std::string& caption);
// Why the last save (SaveGameWithTitle, SaveGame) failed: the file or folder it could not
// write or copy and the system's reason ("Writing '...' failed: No space left on device").
std::string LastSaveFailure();
// The game file `path` with a copy of the current plans in its plans folder ("<name>_plans"),
// replaced as one unit: a kill at any point leaves the old pair or the new one.
bool StoreGameWithPlans(const std::string& path, const std::vector<uint8_t>& bytes);
// Completes or removes what a save killed on its way left in the savegame folder: a plans
// folder and its game file, stray temporary files and folders. Each step is logged.
void RecoverSaveFolders();
// The whole file in memory; false when a chunk could not be written (`why` then gets the chunk
// too long to be read back, when that was the cause).
bool BuildGameFile(const std::string& caption, std::vector<uint8_t>& bytes, std::string* why = nullptr);
// Logs a failed save's text (the file and the reason) and keeps it for LastSaveFailure; false.
bool SaveFailed(const std::string& text);
bool LoadGameWithPlans(const std::string& path);
bool LoadGame(const std::string& path, bool headOnly);
// The game from bytes in memory (the file readers and the fuzz target).
bool LoadGameFromMemory(const uint8_t* data, size_t size, bool headOnly);
// Why the last LoadGame refused a whole file: it was saved on a world that has changed since
// ("The saved game does not fit this world: ..."); empty after a load that succeeded or found
// the file damaged.
std::string LastGameWorldChange();
// False when the file cannot be read (`unreadable` then says why) or its information is damaged.
bool ReadSaveInfo(const std::string& path, std::string& caption, CTexture** preview,
                  std::string* unreadable = nullptr);
bool HasSavedGames();

bool RestorePlansFromSave(const std::string& path);
bool CopyPlanFiles(const std::string& from, const std::string& to);
bool DeletePlanFiles(const std::string& folder);
bool DeleteCurrentPlans();

bool WriteSaveInfo(CChunkWriter& writer, const std::string& caption);
bool ParseSaveInfo(CChunkReader& body, std::string& caption, std::vector<uint8_t>* preview);
bool WriteGameHead(CChunkWriter& writer);
bool ReadGameHead(CChunkReader& body, bool headOnly);
bool WriteCameraChunk(CChunkWriter& writer);
bool ReadCameraChunk(CChunkReader& body);
// The image format of a surface's pixel format; 0 when not supported.
int32_t SurfaceFormatToImageFormat(int32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

// The object a recorder id names: 12345678 the burglary car (the special object),
// else the object table's entry; null for any other number.
CWorldObject* ObjectOfRecorderId(int32_t id);
