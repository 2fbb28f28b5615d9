#pragma once
// The world file (.wld): texture pages, the editor's folder trees, the model
// list with its models, object definitions, macros and the world tree.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GAMES/Rulo2/world/ChunkFile.h"

enum ELoadWorldMode
{
    LOADWORLD_OPEN = 0,
    LOADWORLD_MERGE = 1,
    LOADWORLD_UPDATE = 2,
    LOADWORLD_ADD = 3,
};

// Writes the world under a temporary name beside `path`; only when that file is
// complete the old file becomes the ".bak" and the new one takes its place.
// False (the world file and its ".bak" as they were) on any failure.
// The editor's save gives each placed object whose definition has logic its own logic, as the
// game's start does; without `makeObjectLogic` (a copy of a file, that goes on to nothing else)
// the world gets none and the same bytes are written.
bool SaveWorld(const char* path, std::string* error = nullptr, bool makeObjectLogic = true);
// The first node of the world placed farther out than a saved game keeps a place (which Save
// World refuses), told as "\"PATH\" stands at (x, y, z), farther than N units from the origin";
// empty when there is none.
std::string PlaceBeyondSavedGames();
// The world file's bytes (numbers every tree first).
bool WriteWorld(CChunkWriter& writer, bool makeObjectLogic = true);
// A texture's path as a file being saved (a world, a model file) stores it: one in the file's own
// folder (or below it) relative to that folder, so that the level keeps its textures once its
// folder is moved or handed on (a load reads it from the file's folder); one in the level's folder
// from a file below that (a model file in the level's "models") relative to the file too
// ("..\\holz.bmp"); one of the installation's from a file elsewhere relative to the installation
// ("\\textures\\brick.bmp"), so that a level kept in another folder finds it wherever the
// installation is; any other by its whole path. The level's own relative names stay as they are
// in a file saved in the level's folder. A terrain's heightmap and rule file are stored alike.
std::string TexturePathForSaving(const std::string& path);
// While it lives, texture paths are stored for a file written at `file`.
class CTexturePathsSavedFor
{
public:
    explicit CTexturePathsSavedFor(const std::filesystem::path& file);
    ~CTexturePathsSavedFor();
    CTexturePathsSavedFor(const CTexturePathsSavedFor&) = delete;
    CTexturePathsSavedFor& operator=(const CTexturePathsSavedFor&) = delete;

private:
    std::filesystem::path kept;
};
// While it lives, the texture names of a file read from `file`'s folder, when that is not the
// level's, are read as the whole path of the file each names there (TexturePathAsRead): a model
// or a world brought in from another folder keeps its textures, wherever the level is saved.
class CTexturePathsReadFrom
{
public:
    explicit CTexturePathsReadFrom(const std::filesystem::path& file);
    ~CTexturePathsReadFrom();
    CTexturePathsReadFrom(const CTexturePathsReadFrom&) = delete;
    CTexturePathsReadFrom& operator=(const CTexturePathsReadFrom&) = delete;

private:
    std::filesystem::path kept;
};
// A texture name as a file being read gives it, as the level keeps it (see above).
std::string TexturePathAsRead(const std::string& path);
// Save World As: the level's relative texture names keep leading from the folder they were read in
// (its textures stay where they are), so that the copy, saved elsewhere, names each picture as seen
// from its own folder, as do later saves of it; until a world is opened or the world is cleared.
void KeepTextureNamesFolder();
void ForgetTextureNamesFolder();
bool LoadWorld(const char* path, int mode, std::string* error = nullptr);
// LoadWorld for the game and the editor: a load that skipped damaged parts of the file counts as
// one that stopped part-way. It returns false with `error` naming the first part skipped; the
// world holds what was read (LastLoadHadLosses tells it from a load that stopped).
bool LoadWorldWhole(const char* path, int mode, std::string* error = nullptr);
// As LoadWorld on a file image in memory; `name` serves the messages.
bool LoadWorldFromMemory(const uint8_t* data, size_t size, int mode, const char* name,
                         std::string* error = nullptr);

// Texture pages ("TEXP"). Until the texture-page code takes these over, the
// section is kept as its bytes and written back unchanged.
struct STexturePageHooks
{
    // Reads the section after its tag up to and including "END ".
    bool (*read)(CChunkReader& data, std::string* error) = nullptr;
    // Writes the whole section (tag to "END "), or nothing when there are no pages.
    bool (*write)(CChunkWriter& writer) = nullptr;
    // Numbers the pages 1, 2, ... in list order; sets every number to -1 (merge).
    void (*number)() = nullptr;
    void (*excludeAll)() = nullptr;
    // False when the device cannot hold texture pages.
    bool (*deviceCanHoldPages)() = nullptr;
    // Empties the page list.
    void (*clear)() = nullptr;
    // The editor's pass over the pages at the end of a load (checks, merges
    // duplicates, recreates surfaces).
    void (*afterLoad)() = nullptr;
    // The files that page entries name but that could not be loaded, each once; empty when
    // every texture loaded.
    std::vector<std::string> (*texturesMissing)() = nullptr;
};
extern STexturePageHooks TexturePageHooks;

class CWorldObject;

// What a loaded world asks of the subsystems above the world; each fills its slots from its
// install function.
struct SWorldLoadHooks
{
    // At the end of every load: the street network of the loaded world (navigation).
    void (*buildStreets)(CWorldObject* root) = nullptr;
    // After a world was loaded at start-up or dropped: its vertex buffers (render) and, in the
    // editor, the tool windows' lists (editor).
    void (*createVertexBuffers)() = nullptr;
    void (*refillToolWindows)() = nullptr;
    // Before a world is read into a cleared one: the light list and the dynamic lights' grid
    // (render), which the reader fills again.
    void (*clearLights)() = nullptr;
};
extern SWorldLoadHooks WorldLoadHooks;

// After a world was loaded at start-up or dropped: vertex buffers, the world bounds and the
// editor's tool windows.
void AfterWorldLoaded();
class CModelEntry;
class CObjectNode;
class CNode;

// The roots of a world read in update mode, handed to the import (WorldGlobals.h).
struct SWorldRoots;
// Takes the updated parts of a world read in update mode into the current
// world; the current roots are in place again when it is called, and `fresh`
// is destroyed afterwards. Without it nothing is imported.
extern void (*ImportUpdatedWorldHook)(SWorldRoots& fresh);

// Asked before a load in mode 0 replaces the world; false refuses. The default
// empties the world.
extern bool (*DiscardWorldHook)();
