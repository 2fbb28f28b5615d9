// A window, a back buffer with z-buffer and a device, as the game sets them up.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/d3d/D3D.h"
#include "platform/win/SdlApi.h"

// Owns every object it creates: open() fills the members in creation order, and the destructor
// releases whichever are non-null, so a rig whose open() failed part way is still torn down.
struct D3DTestRig
{
    SDL_Window* window = nullptr;
    IDirectDraw7* dd = nullptr;
    IDirect3D7* d3d = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* zbuf = nullptr;
    IDirect3DDevice7* dev = nullptr;

    // straight: the back buffer is drawn straight into the window, as the game's is.
    bool open(int w = 640, int h = 480, bool withZ = true, bool straight = false)
    {
        // Each step that fails says which it was: a set-up that fails only under load
        // must name its step in the log.
        auto failed = [](const char* step) {
            // ADD_FAILURE records a failure without stopping the test, and the false return lets
            // the caller's ASSERT_TRUE end it.
            ADD_FAILURE() << "test rig: " << step << " failed: " << SDL_GetError();
            return false;
        };
        window = D3DCreateTestWindow(w, h);
        if (!window)
            return failed("window");
        if (FAILED(DirectDrawCreateEx(nullptr, &dd)))
            return failed("DirectDrawCreateEx");
        dd->SetCooperativeLevel(window, DDSCL_NORMAL);
        dd->QueryDirect3D(&d3d);
        DDSURFACEDESC2 pd;
        pd.dwFlags = DDSD_CAPS;
        pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (FAILED(dd->CreateSurface(&pd, &primary, nullptr)))
            return failed("primary surface");
        DDSURFACEDESC2 bd;
        bd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        bd.dwWidth = uint32_t(w);
        bd.dwHeight = uint32_t(h);
        bd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
        if (FAILED(dd->CreateSurface(&bd, &back, nullptr)))
            return failed("back buffer");
        if (withZ) {
            DDSURFACEDESC2 zd;
            zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            zd.dwWidth = uint32_t(w);
            zd.dwHeight = uint32_t(h);
            zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
            zd.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
            zd.ddpfPixelFormat.dwRGBBitCount = 24;
            // The z-buffer is attached before CreateDevice runs on the back buffer, so the device
            // finds it there; a failure to create it and a failure to attach it are both reported
            // as this one step.
            if (FAILED(dd->CreateSurface(&zd, &zbuf, nullptr)) || FAILED(back->AddAttachedSurface(zbuf)))
                return failed("z-buffer");
        }
        // This runs after the z-buffer is attached and before the device exists, so the device is
        // made on a back buffer already set to draw into the window.
        if (straight && !D3DDrawStraightToWindow(back))
            return failed("drawing straight into the window");
        if (FAILED(d3d->CreateDevice(IID_IDirect3DHALDevice, back, &dev)))
            return failed("device");
        return true;
    }

    // Releases in the reverse of creation order: device, z-buffer, back buffer, primary, then the
    // Direct3D and DirectDraw objects.
    ~D3DTestRig()
    {
        if (dev)
            dev->Release();
        if (zbuf)
            zbuf->Release();
        if (back)
            back->Release();
        if (primary)
            primary->Release();
        if (d3d)
            d3d->Release();
        if (dd)
            dd->Release();
        D3DDestroyTestWindow(window);
    }

    // Reads the back buffer, not the window; a failed read is recorded and returns 0, which would
    // otherwise pass for a black pixel.
    uint32_t pixel(int x, int y)
    {
        uint32_t c = 0;
        EXPECT_TRUE(back->ReadPixel(x, y, &c));
        return c;
    }

    // Colour and depth are cleared together, depth to 1.0, the far end, so any later draw with z
    // below 1 passes a LESS test.
    void clear(D3DCOLOR c) { dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0); }
};

// Tests of drawing surfaces run on both kinds of back buffer.
inline std::string BackBufferName(const ::testing::TestParamInfo<bool>& info)
{
    // Names each instance of a suite parameterised on open()'s straight flag.
    return info.param ? "StraightToWindow" : "OwnBuffer";
}

// A CreateSurface failure is recorded without stopping the test, and the pointer is returned as
// CreateSurface left it.
inline IDirectDrawSurface7* MakeSurface(IDirectDraw7* dd, int w, int h, uint32_t caps,
                                        const DDPIXELFORMAT& pf)
{
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = uint32_t(w);
    d.dwHeight = uint32_t(h);
    d.ddsCaps.dwCaps = caps;
    d.ddpfPixelFormat = pf;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
}

inline D3DMATRIX Identity()
{
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1;
    return m;
}

// Left-handed perspective with depth 0..1, as the game builds it.
inline D3DMATRIX Perspective(float fov, float aspect, float zn, float zf)
{
    D3DMATRIX m;
    // For the tests' call (fov pi/2, aspect 640/480, zn 0.5, zf 10): h = 1, w = 0.75, q = 10/9.5 ≈
    // 1.053.
    float h = 1.0f / std::tan(fov / 2), w = h / aspect, q = zf / (zf - zn);
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = q;
    m.m[2][3] = 1;
    // With m[2][3] = 1 the eye z lands in w, so depth is (q*z - q*zn)/z: 0 at z = zn, 1 at z = zf,
    // and about 0.79 at z = 2.
    m.m[3][2] = -q * zn;
    return m;
}

inline int Channel(uint32_t argb, int shift)
{
    // Shift 16 gives red, 8 green and 0 blue; for example, 0x80FF4020 with shift 8 gives 0x40 =
    // 64.
    return int((argb >> shift) & 0xFF);
}

// The colour is read once into c_, so a rig.pixel() argument is evaluated once; alpha is not
// checked, and do/while(0) makes the macro one statement.
#define EXPECT_RGB_NEAR(argb, r, g, b, tol)                                                                  \
    do {                                                                                                     \
        uint32_t c_ = (argb);                                                                                \
        EXPECT_NEAR(Channel(c_, 16), (r), (tol)) << "red";                                                   \
        EXPECT_NEAR(Channel(c_, 8), (g), (tol)) << "green";                                                  \
        EXPECT_NEAR(Channel(c_, 0), (b), (tol)) << "blue";                                                   \
    } while (0)
