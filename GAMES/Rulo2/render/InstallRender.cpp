/*
 * Connects the render code to the hooks the texture pages, the world and the loading screen call
 * through: sphere visibility goes to the device, the loading screen's draw, load and release go to
 * the loading pictures, and a world's load makes vertex buffers and clears the dynamic lights.
 */
#include "GAMES/Rulo2/render/InstallRender.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/LoadingPictures.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "GAMES/Rulo2/world/WorldFile.h"

namespace {

// Without a device the answer is E_FAIL and results are left untouched; with one, the flags passed
// are 0.
HRESULT DeviceSphereVisibility(const D3DVECTOR* centres, const float* radii, uint32_t count,
                               uint32_t* results)
{
    return DX.device ? DX.device->ComputeSphereVisibility(centres, radii, count, 0, results) : E_FAIL;
}

} // namespace

void InstallRender()
{
    InstallTexturePageHooks();
    SphereVisibility = DeviceSphereVisibility;
    LoadingScreenHooks.draw = DrawLoadingPictures;
    LoadingScreenHooks.load = LoadLoadingPictures;
    LoadingScreenHooks.release = ReleaseLoadingPictures;
    WorldLoadHooks.createVertexBuffers = CreateVertexBuffers;
    WorldLoadHooks.clearLights = [] { DynamicLights.Clear(); };
}
