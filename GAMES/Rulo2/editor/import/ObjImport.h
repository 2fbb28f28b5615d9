#pragma once
// Wavefront OBJ files as models: one mesh per run of faces, every corner a
// vertex of its own, axes turned from (x, y, z) to (y, z, x).
#include <string>
#include <string_view>

class CRootNode;

// Null when the file cannot be read or is no OBJ file: one whose statements
// before its first position ("v") are all of this format (comments and blank
// lines aside), and for one it refuses, what it found and where in `why`. The caller owns
// the root.
CRootNode* ImportObj(const char* path, std::string* why = nullptr);

// The same on text already read in text mode: meshes go below `root`, which
// is prepared; `source` names the file in log lines. False
// when the text is no OBJ file, or one it refuses (`why`: what it found, and where; `root` may
// then hold meshes and must be thrown away).
bool ImportObjText(std::string_view text, CRootNode& root, const char* source, std::string* why = nullptr);
