/*
 * Registers each CD3DLight in a shared slot table whose index is the light's index on the device,
 * and sends its parameters and on/off state to the device when one exists. EnabledLightCount
 * counts the lights switched on across all instances and caps them at the device's maximum.
 * ReapplyAllLights walks the table and sends every registered light to the device again.
 */
#include "GAMES/Rulo2/render/CD3DLight.h"

#include "GAMES/Rulo2/DirectX.h"

namespace {

int32_t maxActiveLights()
{
    // Without device info the cap is 0, so enable(true) refuses every light.
    return DX.deviceInfo ? DX.deviceInfo->maxActiveLights : 0;
}

} // namespace

// The first light takes 1000 slots at once, and every further thousand the same.
constinit CGrowArray<CD3DLight> LightSlotTable(1000);
int32_t LiveLightCount = 0;
int32_t EnabledLightCount = 0;

CD3DLight::CD3DLight(const char* lightName)
{
    slot = -1;
    // A scan is worth doing only when fewer lights live than the table has entries. It goes from
    // the top down, so the highest free slot is reused before the table grows.
    if (LiveLightCount < LightSlotTable.count) {
        for (int32_t i = LightSlotTable.count - 1; i >= 0; --i)
            if (!LightSlotTable[i]) {
                slot = i;
                break;
            }
    }
    if (slot >= 0)
        LightSlotTable[slot] = this;
    else
        slot = LightSlotTable.add(this);
    if (lightName && *lightName)
        name.Set(lightName);
    ++LiveLightCount;
}

CD3DLight::~CD3DLight()
{
    if (DX.device && enabled) {
        --EnabledLightCount;
        enabled = false;
        DX.device->LightEnable(uint32_t(slot), false);
    }
    // The slot is cleared only while it still names this light, so a slot already taken by another
    // light is left alone.
    if (slot >= 0 && slot < LightSlotTable.count && LightSlotTable[slot] == this)
        LightSlotTable[slot] = nullptr;
    --LiveLightCount;
}

bool CD3DLight::set(int32_t type, float x, float y, float z, float red, float green, float blue, float range,
                    bool on)
{
    light.dltType = type;
    light.dcvDiffuse = {red, green, blue, 0.0f};
    light.dvPosition = {x, y, z};
    light.dvDirection = {0.0f, 0.0f, 1.0f};
    light.dvRange = range;
    light.dvFalloff = 1.0f;
    light.dvAttenuation0 = 0.0f;
    light.dvAttenuation1 = 1.0f;
    light.dvAttenuation2 = 0.0f;
    light.dvTheta = 0.6283185f;
    light.dvPhi = 0.7853982f;
    if (DX.device)
        DX.device->SetLight(uint32_t(slot), &light);
    return enable(on);
}

bool CD3DLight::enable(bool on)
{
    // Asking for the current state returns true without touching the count or the device.
    if (on == enabled)
        return true;
    if (on) {
        // A refusal leaves the light off and returns false, which set passes on.
        if (EnabledLightCount >= maxActiveLights())
            return false;
        ++EnabledLightCount;
    } else {
        --EnabledLightCount;
    }
    enabled = on;
    if (DX.device)
        DX.device->LightEnable(uint32_t(slot), on);
    return true;
}

void CD3DLight::Reapply()
{
    if (DX.device)
        DX.device->SetLight(uint32_t(slot), &light);
    if (!enabled)
        return;
    enabled = false;
    // A light that was on is switched on again only while the cap allows; otherwise it stays off.
    if (EnabledLightCount < maxActiveLights()) {
        ++EnabledLightCount;
        enabled = true;
        if (DX.device)
            DX.device->LightEnable(uint32_t(slot), true);
    }
}

void ReapplyAllLights()
{
    for (int32_t i = 0; i < LightSlotTable.count; ++i)
        if (LightSlotTable[i])
            LightSlotTable[i]->Reapply();
}
