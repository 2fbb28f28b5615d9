#pragma once
// Windows-style paths on a case-sensitive file system.
//
// The game builds its paths the Windows way ("data\sounds.txt", "c:\snapshot00001.bmp",
// "\Savegame"). ResolvePath turns such a path into a native one:
//   - '\' separates components like '/';
//   - a drive prefix ("c:\", "D:/") and a leading single '\' mean the program folder;
//   - a leading '/' is a native absolute path and stays one; its longest part that exists as
//     written is kept whole, so a native folder whose name holds a '\' is still found;
//   - anything else is relative to the current folder;
//   - each component is taken as written when it exists, otherwise the first entry of
//     the folder whose name matches it ignoring ASCII case, spelled in the code page or in
//     UTF-8 on either side ("t\xFCr.wav" from a sound list finds "tür.wav" on disk); when
//     none matches, the rest of the path is kept as written, its code-page letters spelt in
//     UTF-8 (so new files get the name the caller chose, as the system writes names).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder that "c:\" and a leading '\' stand for. By default the folder of the
// running executable.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

std::filesystem::path ResolvePath(std::string_view winPath);

// The folders that paths taken from the game's own files (the world, "data\sounds.txt", rule
// files, pages and their links) may lead into: the installation, the saves, the settings. A
// file may name "..\..\etc\passwd"; such a path is refused. No roots (the default, as in
// the tools) allow every path.
void SetFileRoots(std::vector<std::filesystem::path> roots);
// The folder of the level being played or edited, allowed beside the roots while roots are set:
// a level kept outside the installation reads the files it names from its own folder. Empty:
// none.
void SetLevelFolder(const std::filesystem::path& folder);
std::filesystem::path LevelFolder();
// Whether the native path lies inside one of the roots, after the current folder, "." and
// ".." and the symbolic links of its existing part are resolved.
bool InsideFileRoots(const std::filesystem::path& path);
// Whether the native path lies inside one of the folders (resolved as above; empty folders
// are skipped, so no folders allow nothing).
bool InsideFolders(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

// A file as the installation's own files name it, so that it is found again when the
// installation is copied or moved elsewhere: one inside the current folder (a loaded world's)
// relative to it ("terrain\hill.tif"), one elsewhere in the program folder relative to that
// ("\terrain\hill.tif"); any other path as given.
std::string InstallationPath(const std::filesystem::path& file);

// Compare and fold case on the ASCII letters only: names are Windows-1252 bytes.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Windows wildcard match on one name ('*' any run, '?' one character), ignoring
// ASCII case. "*.*" matches every name, with or without a dot.
bool MatchWildcard(std::string_view pattern, std::string_view name);

} // namespace platform
