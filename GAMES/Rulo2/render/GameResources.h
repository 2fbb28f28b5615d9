// The interface's pictures and small models, loaded once from the program's
// resources ("IMAGES" and "MODELS") right after the device is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CD3DLight;
class CRootNode;
class CTexture;
class imgImage;

// Null when the resource is missing (one log line naming its type and id).
imgImage* LoadImageResource(uint16_t id);
// The texture is kept out of the global texture list's reach: the list's head
// is set back to its value from before the call.
CTexture* LoadTextureResource(uint16_t id, const char* name, bool colourKeyed);
CRootNode* LoadModelFromResource(uint16_t id);

// The "IMAGES" ids LoadGameResources reads, in its order (569 twice).
std::vector<uint16_t> GameResourceImageIds();
// False at once when the device is not initialised; true otherwise, also when
// resources are missing (their holders stay null).
bool LoadGameResources();
void FreeGameResources();

// The holders. `copy` picks one of several holders of the same resource
// (model 460 is held three times, texture 336 twice); null when not loaded.
CTexture* GameResourceTexture(uint16_t id, int copy = 0);
CRootNode* GameResourceModel(uint16_t id, int copy = 0);
// Texture resource `id` with each texel the brightest of the windowX x windowY texels round it
// that lie in its own cell of a grid of cells x cells: drawn small, a picture sampled once every
// so many texels still shows a thin bright stroke, and no neighbouring cell bleeds in. Made at
// its first use and freed with the others; the resource itself for windows of 1.
CTexture* GameResourceWidenedTexture(uint16_t id, int windowX, int windowY, int cells);
// The program's default texture, for a picture that is missing: the second holder of the
// start-up picture 336.
CTexture* DefaultTexture();
// Image 569, converted for the interface.
imgImage* GameResourceImage();
// The interface light "Sun"; null while the sun-light switch is off.
CD3DLight* GameResourceSun();
// The editor's "Sun" switch: deletes the sun, or creates it as at start-up.
void SwitchSun(bool on);

// The installation's resources that could not be used (missing, unreadable, damaged), one line
// each naming the file and the reason, in the order met; each is noted once.
void NoteResourceProblem(const char* type, uint16_t id, const std::string& damage = std::string());
const std::vector<std::string>& ResourceProblems();
