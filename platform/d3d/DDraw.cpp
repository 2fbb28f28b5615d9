// Display driver, surfaces, blits and presentation.
#include "platform/win/SdlApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/d3d/D3DInternal.h"
#include "platform/d3d/D3DOverlay.h"
#include "platform/win/NativeWindow.h"

namespace {

// The window whose GL context is current. present swaps it, and its drawable size is what a
// picture gets scaled to.
SDL_Window* gWindow = nullptr;
SDL_Window* gHiddenWindow = nullptr; // context holder until a real window comes
// The one GL context, made by D3DAttachWindow. HaveContext tests it; every GL path returns early
// while it is null.
SDL_GLContext gContext = nullptr;
// A cache of the framebuffer bound through BindFramebuffer, so that repeated binds skip the GL
// call. present sets it to ~0u to force the next bind through.
GLuint gBoundFbo = 0;
// A 1×1 white texture made on first use by WhiteTexture. It is zeroed with the context, so it is
// made again in the next one.
GLuint gWhite = 0;
D3DPresentOverlay gOverlay = nullptr;
// The surface shown by the last present. No reference is held on it, so D3DPresentAgain checks
// that it is still registered before using it.
IDirectDrawSurface7* gLastPresented = nullptr;
// Set by D3DKeepWindowPictures. When set, present asks it on each frame whether to read the window
// back.
bool (*gWindowPictureDue)() = nullptr;
// gWindowRows receives the window as GL returns it, bottom row first. gWindowPicture holds it
// flipped to top row first, with alpha removed.
std::vector<uint32_t> gWindowPicture, gWindowRows;
int gWindowPictureWidth = 0, gWindowPictureHeight = 0;
// Which present the kept picture shows: a picture asked for after a later present is stale.
uint64_t gPresents = 0, gPicturePresent = 0;
// Surfaces may be made and released on a worker thread (CPU copies only). Objects of static
// lifetime elsewhere (the screens' cached pictures) release their surfaces at exit, after this
// file's statics would be gone: the registry, the garbage lists and their locks are never
// destroyed.
// A lock needs nothing done at exit; the registry and the lists are made at their first use.
constinit std::mutex gSurfaceLock;
// Guards the three lists of dead GL names. DeleteLater may run on any thread, while CollectGarbage
// and DeleteContext empty the lists on the GL thread.
constinit std::mutex gGarbageLock;
// Holds every surface between CreateSurface's Register and the surface's destructor.
// DeleteContext, D3DSetPresentOverlay, D3DDrawStraightToWindow and D3DPresentAgain walk or search
// it under gSurfaceLock.
std::set<IDirectDrawSurface7*>& Surfaces()
{
    static auto& surfaces = *new std::set<IDirectDrawSurface7*>;
    return surfaces;
}
// Texture names queued by DeleteLater. CollectGarbage deletes them once a context exists;
// DeleteContext drops them with the old context.
std::vector<GLuint>& DeadTextures()
{
    static auto& textures = *new std::vector<GLuint>;
    return textures;
}
std::vector<GLuint>& DeadFbos()
{
    static auto& fbos = *new std::vector<GLuint>;
    return fbos;
}
std::vector<GLuint>& DeadRenderbuffers()
{
    static auto& renderbuffers = *new std::vector<GLuint>;
    return renderbuffers;
}
// When set, EnumDisplayModes reports these modes, and SetDisplayMode does not ask SDL for a
// matching display mode. The pointer itself is kept, so the vector must outlive its use.
const std::vector<D3DDisplayMode>* gFakeModes = nullptr;
// Read by MakeDeviceCaps and GetAvailableVidMem. D3DSetCapsOverride replaces it, and a null
// argument resets it to defaults.
D3DCapsOverride gCapsOverride;
// Follows the fullscreen state of the last IDirectDraw7 that set or restored a mode.
// D3DDrawStraightToWindow refuses while it is true.
bool gFullscreen = false;
// 256 MiB, reported as both total and free memory unless the caps override gives another amount.
constexpr uint32_t kVideoMemory = 256u * 1024u * 1024u;

// The index of the lowest set bit, which is the shift of a channel field. For example, 0x07E0
// gives 5. A zero mask gives 0 instead of looping forever.
int maskShift(uint32_t m)
{
    if (!m)
        return 0;
    int s = 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// The width of a channel field. For example, 0x07E0 has 6 bits.
int maskBits(uint32_t m)
{
    return __builtin_popcount(m);
}

// Scales a channel to 0..255. Fields of 8 or more bits keep their top 8 bits. Narrower fields are
// rescaled with rounding: a 5-bit value of 31 gives (31·255+15)/31 = 255, and 16 gives
// (4080+15)/31 = 132. A zero mask reads as 0.
uint32_t extract8(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    uint32_t c = (v & mask) >> maskShift(mask);
    int bits = maskBits(mask);
    if (bits >= 8)
        return c >> (bits - 8);
    return (c * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}
// The reverse of extract8: it keeps the top bits of the 8-bit value and shifts them into place.
// For example, 255 into mask 0xF800 gives (255>>3) << 11 = 0xF800. The final & mask keeps the
// result within the field.
uint32_t insert8(uint32_t c8, uint32_t mask)
{
    if (!mask)
        return 0;
    int bits = maskBits(mask);
    uint32_t c = bits >= 8 ? (c8 << (bits - 8)) : (c8 >> (8 - bits));
    return (c << maskShift(mask)) & mask;
}

// A little-endian read of 1 to 4 bytes. Any other count reads four bytes.
uint32_t readRaw(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
}
// Writes the low `bytes` bytes of v in little-endian order. Any higher bytes of v are dropped.
void writeRaw(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// 16 bits per pixel gives RGB 5-6-5. Any other depth, 24 included, gives 32-bit RGB with no alpha
// mask.
DDPIXELFORMAT displayFormat(uint32_t bpp)
{
    if (bpp == 16)
        return D3DMakeRGBFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    return D3DMakeRGBFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
}

// Compares the raw stored value, not a converted colour, against the inclusive key range. Both
// bounds count as key.
bool isKey(const IDirectDrawSurface7* s, uint32_t raw)
{
    return raw >= s->colorKey.dwColorSpaceLowValue && raw <= s->colorKey.dwColorSpaceHighValue;
}

// Example: destination {-10,0,90,100} of width 100 and source {0,0,50,50} give sx = 0.5. The left
// overhang of 10 moves s.left by int(10·0.5) = 5, and d.left becomes 0. The source is then clamped
// to its own surface. The max(1, …) avoids a division by zero on an empty destination.
void clipRects(RECT& d, RECT& s, int dw, int dh, int sw, int sh)
{
    // Clips destination and source in proportion; both rectangles stay non-empty or become empty.
    double sx = double(s.right - s.left) / std::max(1, d.right - d.left);
    double sy = double(s.bottom - s.top) / std::max(1, d.bottom - d.top);
    if (d.left < 0) {
        s.left += int(-d.left * sx);
        d.left = 0;
    }
    if (d.top < 0) {
        s.top += int(-d.top * sy);
        d.top = 0;
    }
    if (d.right > dw) {
        s.right -= int((d.right - dw) * sx);
        d.right = dw;
    }
    if (d.bottom > dh) {
        s.bottom -= int((d.bottom - dh) * sy);
        d.bottom = dh;
    }
    s.left = std::clamp(s.left, 0, sw);
    s.right = std::clamp(s.right, 0, sw);
    s.top = std::clamp(s.top, 0, sh);
    s.bottom = std::clamp(s.bottom, 0, sh);
}

// Draws a surface's texture as a quad into the bound framebuffer, pixels top-down.
void drawTexturedQuad(GLuint tex, int fbW, int fbH, const RECT& d, const RECT& s, int sw, int sh, bool keyed,
                      bool flipToWindow)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // For the window, y = 0 is mapped to the top of the screen. For a surface's own framebuffer, y
    // = 0 maps to the framebuffer's first row, which surfaces hold as their top row.
    if (flipToWindow)
        glOrtho(0, fbW, fbH, 0, -1, 1);
    else
        glOrtho(0, fbW, 0, fbH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, fbW, fbH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Keyed texture copies carry alpha 0 at key pixels and 255 elsewhere (see uploadLevel), so
    // testing alpha > 0.5 drops exactly the key pixels.
    if (keyed) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // Units 1 to 3 are switched off so that only unit 0 samples. Textures left enabled by the
    // device's stages would otherwise be combined into the quad.
    for (int u = 1; u < 4; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Nearest filtering and edge clamping make a blit copy texels without mixing in their
    // neighbours or wrapping at the edges. These parameters stay on the texture after the
    // attribute pop.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // REPLACE takes the texel colour as it is, so glColor and the device's lighting have no
    // effect.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Texture coordinates come from the source rectangle in texels. For example, s.left = 5 with
    // sw = 50 gives u0 = 0.1.
    float u0 = float(s.left) / sw, u1 = float(s.right) / sw;
    float v0 = float(s.top) / sh, v1 = float(s.bottom) / sh;
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(float(d.left), float(d.top));
    glTexCoord2f(u1, v0);
    glVertex2f(float(d.right), float(d.top));
    glTexCoord2f(u1, v1);
    glVertex2f(float(d.right), float(d.bottom));
    glTexCoord2f(u0, v1);
    glVertex2f(float(d.left), float(d.bottom));
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    d3dgl::GLChangedOutsideDraws(); // the quad's texture got its own parameters
}

// Shows a surface in the window, draws the overlay, optionally keeps a copy of the window, and
// swaps. It restores the framebuffer that was bound before.
void present(IDirectDrawSurface7* src)
{
    if (!d3dgl::HaveContext() || !src)
        return;
    // Dead GL names are deleted here, once per frame, while the context is known to be current.
    d3dgl::CollectGarbage();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(gWindow, &ww, &wh);
    GLuint prev = gBoundFbo;
    // A window of another size than the picture (resized, or another window) cannot hold
    // it: the surface gets its own buffer again, and its next picture is scaled.
    if (src->drawsToWindow && (int(src->desc.dwWidth) != ww || int(src->desc.dwHeight) != wh))
        src->drawsToWindow = false;
    if (src->drawsToWindow) {
        // The picture is already in the window's back buffer.
    } else if (src->isRenderTarget() && d3dgl::EnsureFramebuffer(src)) {
        // The blit writes the destination rows from wh down to 0, which flips the surface's
        // top-first rows into the window's bottom-first order. It scales without smoothing only
        // when the sizes match.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src->glFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The back buffer is stored top row first; the window wants bottom row first.
        glBlitFramebuffer(0, 0, src->fboWidth, src->fboHeight, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT,
                          src->fboWidth == ww && src->fboHeight == wh ? GL_NEAREST : GL_LINEAR);
    } else {
        // Surfaces without a GL buffer of their own are uploaded as a texture and drawn as one
        // quad stretched over the whole window.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLuint tex = d3dgl::EnsureTexture(src, false);
        RECT full{0, 0, int(src->desc.dwWidth), int(src->desc.dwHeight)};
        RECT d{0, 0, ww, wh};
        drawTexturedQuad(tex, ww, wh, d, full, full.right, full.bottom, false, true);
    }
    // Recorded before the overlay runs, so that D3DPresentAgain repeats this surface.
    gLastPresented = src;
    if (gOverlay) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The overlay may change any GL state. Server and client attributes are pushed around it,
        // and the current program is saved and restored separately.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gOverlay(gWindow);
        glUseProgram(GLuint(program));
        glPopClientAttrib();
        glPopAttrib();
    }
    // Counts every present. D3DLastWindowPicture accepts the kept picture only while
    // gPicturePresent still equals this count.
    ++gPresents;
    // Reading the window back costs a frame's worth of copying: only for the frames whose picture
    // is asked for.
    if (gWindowPictureDue && ww > 0 && wh > 0 && gWindowPictureDue()) {
        // Read before the swap: the back buffer may be undefined after it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        // 4-byte pixels never need row padding, so alignment 4 with no row length gives tightly
        // packed rows of ww values.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        gWindowRows.resize(size_t(ww) * size_t(wh));
        // With GL_BGRA and 8_8_8_8_REV, each uint32_t reads as 0xAARRGGBB, so masking with
        // 0xFFFFFF below leaves 0x00RRGGBB.
        glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, gWindowRows.data());
        gWindowPicture.resize(gWindowRows.size());
        // The window came bottom row first.
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x)
                gWindowPicture[size_t(y) * size_t(ww) + size_t(x)] =
                    gWindowRows[size_t(wh - 1 - y) * size_t(ww) + size_t(x)] & 0xFFFFFFu;
        gWindowPictureWidth = ww;
        gWindowPictureHeight = wh;
        gPicturePresent = gPresents;
    }
    // The swap comes after the read-back and the overlay. The cache is then set to ~0u so that
    // BindFramebuffer really rebinds prev, since this function bound other framebuffers directly.
    SDL_GL_SwapWindow(gWindow);
    gBoundFbo = ~0u;
    d3dgl::BindFramebuffer(prev);
}

} // namespace

namespace d3dgl {

// Starts at 1 and grows by one on each GL change made outside the device's draws. A saved value
// that differs from GLEpoch shows that such a change has happened since.
static uint64_t gEpoch = 1;

uint64_t GLEpoch()
{
    return gEpoch;
}

void GLChangedOutsideDraws()
{
    ++gEpoch;
}

bool HaveContext()
{
    return gContext != nullptr;
}

// Skips the GL call when the framebuffer is already bound. This holds only while binds go through
// here, or while gBoundFbo is reset, as present and DeleteContext do.
void BindFramebuffer(GLuint fbo)
{
    if (gBoundFbo != fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        gBoundFbo = fbo;
    }
}

// A new buffer starts black and far (the bound one); the device's own states stay as they are.
void ClearNewBuffer(bool depth)
{
    // The pushed bits cover the clear colour and depth, the write masks, the scissor and the
    // enables, so the device's own values return after the clear.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    glPopAttrib();
}

// Window surfaces need no buffer of their own: any old one is queued for deletion and true is
// returned. Otherwise the existing buffer is kept while its size and depth presence match; if not,
// it is made or rebuilt and cleared.
bool EnsureFramebuffer(IDirectDrawSurface7* s)
{
    if (!HaveContext())
        return false;
    if (s->drawsToWindow) {
        if (s->glFbo) {
            DeleteLater(s->glColor, s->glFbo, s->glDepth);
            s->glFbo = s->glColor = s->glDepth = 0;
            s->fboWidth = s->fboHeight = 0;
        }
        return true;
    }
    int w = int(s->desc.dwWidth), h = int(s->desc.dwHeight);
    // Depth follows the attached z-buffer. AddAttachedSurface and DeleteAttachedSurface call this
    // again to add or drop it.
    bool wantDepth = s->zBuffer != nullptr;
    if (s->glFbo && s->fboWidth == w && s->fboHeight == h && s->fboHasDepth == wantDepth)
        return true;
    // Binding a framebuffer and a texture here changes GL state outside the draws.
    GLChangedOutsideDraws();
    if (!s->glFbo) {
        glGenFramebuffers(1, &s->glFbo);
        glGenTextures(1, &s->glColor);
    }
    BindFramebuffer(s->glFbo);
    // The colour texture is reallocated only when the size changes. A depth-only change keeps it
    // and its contents.
    if (s->fboWidth != w || s->fboHeight != h) {
        glBindTexture(GL_TEXTURE_2D, s->glColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->glColor, 0);
    }
    // The old depth buffer is detached first and then deleted at once, not queued, since the
    // context is current here.
    if (s->glDepth) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &s->glDepth);
        s->glDepth = 0;
    }
    if (wantDepth) {
        uint32_t bits = s->zBuffer->desc.ddpfPixelFormat.dwRGBBitCount;
        glGenRenderbuffers(1, &s->glDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, s->glDepth);
        // A 16-bit z format gets a 16-bit depth buffer. Every other depth gets 24 bits.
        glRenderbufferStorage(GL_RENDERBUFFER, bits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, w,
                              h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->glDepth);
    }
    s->fboWidth = w;
    s->fboHeight = h;
    s->fboHasDepth = wantDepth;
    // The framebuffer stays bound after the check. Only a complete one is cleared to black and far
    // depth, and the result tells the caller whether the buffer can be drawn into.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
        ClearNewBuffer(wantDepth);
    return ok;
}

} // namespace d3dgl

namespace {

// Sends one surface's CPU copy as a level of the bound GL texture.
void uploadLevel(IDirectDrawSurface7* s, GLint level, bool keyed)
{
    // Uploads the CPU copy as one level of the texture bound on unit 0. It sends the pixels as
    // they are when GL can read the format, and converts them to ARGB otherwise.
    int w = int(s->desc.dwWidth), h = int(s->desc.dwHeight);
    const DDPIXELFORMAT& pf = s->desc.ddpfPixelFormat;
    int bpp = s->bytesPerPixel();
    // Rows are padded to 4 bytes; GL is told the row length, so that every level of
    // a texture takes the same path and so the same internal format.
    bool direct = !keyed && bpp > 0 && s->desc.lPitch % bpp == 0;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, direct ? s->desc.lPitch / bpp : 0);
    // Four layouts go to GL as they are: RGB 5-6-5, ARGB 1-5-5-5, ARGB 4-4-4-4 and ARGB 8-8-8-8.
    // Any other format, 24-bit included, falls to the conversion below.
    if (direct && bpp == 2 && pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x07E0 && pf.dwBBitMask == 0x1F) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     s->pixels.data());
    } else if (direct && bpp == 2 && pf.dwRGBAlphaBitMask == 0x8000 && pf.dwRBitMask == 0x7C00) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                     s->pixels.data());
    } else if (direct && bpp == 2 && pf.dwRGBAlphaBitMask == 0xF000 && pf.dwRBitMask == 0x0F00) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
                     s->pixels.data());
    } else if (direct && bpp == 4 && pf.dwRBitMask == 0xFF0000 && pf.dwRGBAlphaBitMask == 0xFF000000u) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     s->pixels.data());
    } else {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        std::vector<uint32_t> argb(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = s->pixels.data() + size_t(y) * s->desc.lPitch;
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + x * bpp;
                uint32_t c = D3DReadARGB(pf, p);
                // The key test uses the raw stored value. Key pixels get alpha 0, and all others
                // are made opaque, so the blit's alpha test keeps exactly the non-key pixels.
                if (keyed && s->hasColorKey)
                    c = isKey(s, readRaw(p, bpp)) ? 0 : (c | 0xFF000000u);
                argb[size_t(y) * w + x] = c;
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     argb.data());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

} // namespace

namespace d3dgl {

GLuint EnsureTexture(IDirectDrawSurface7* s, bool keyed)
{
    // Each surface has two textures, a plain one and a keyed one, each with its own dirty flag.
    // Selecting by reference lets the code below update whichever one is chosen.
    GLuint& tex = keyed ? s->glTextureKeyed : s->glTexture;
    bool& dirty = keyed ? s->keyedDirty : s->dirty;
    if (!HaveContext())
        return 0;
    // A texture is reused until pixelsChanged or SetColorKey marks it dirty.
    if (tex && !dirty)
        return tex;
    GLChangedOutsideDraws();
    if (!tex)
        glGenTextures(1, &tex);
    GLint prevActive = 0;
    // The active unit and unit 0's binding are saved and put back, so the device's texture
    // bindings stay as they were.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &prevActive);
    glActiveTexture(GL_TEXTURE0);
    GLint prevTex = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Alignment 1 matches both sources: the surface's rows, given by the row length, and the
    // tightly packed converted vector.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uploadLevel(s, 0, keyed);
    // Keyed copies serve blits only, which read the top level.
    GLint levels = 0;
    // Attached mip surfaces become levels 1..n, and the maximum level is set to n. For example,
    // three attached levels give levels 0 to 3 and a maximum level of 3.
    if (!keyed)
        for (IDirectDrawSurface7* level : s->mipLevels)
            uploadLevel(level, ++levels, false);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
    glBindTexture(GL_TEXTURE_2D, GLuint(prevTex));
    glActiveTexture(GLenum(prevActive));
    dirty = false;
    return tex;
}

// Made once per context. Without a context it returns 0.
GLuint WhiteTexture()
{
    if (!gWhite && HaveContext()) {
        GLChangedOutsideDraws();
        uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &gWhite);
        glBindTexture(GL_TEXTURE_2D, gWhite);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return gWhite;
}

// Zero names are skipped. Deletion needs the current context, while a surface may be released on
// another thread, so this only queues the names under the lock.
void DeleteLater(GLuint texture, GLuint fbo, GLuint renderbuffer)
{
    std::lock_guard<std::mutex> lock(gGarbageLock);
    if (texture)
        DeadTextures().push_back(texture);
    if (fbo)
        DeadFbos().push_back(fbo);
    if (renderbuffer)
        DeadRenderbuffers().push_back(renderbuffer);
}

// Deletes the queued names under the garbage lock. Without a context it does nothing, and the
// names stay queued.
void CollectGarbage()
{
    if (!HaveContext())
        return;
    std::lock_guard<std::mutex> lock(gGarbageLock);
    if (!DeadTextures().empty() || !DeadFbos().empty())
        GLChangedOutsideDraws(); // a deleted texture's name may come back for another
    if (!DeadTextures().empty())
        glDeleteTextures(GLsizei(DeadTextures().size()), DeadTextures().data());
    if (!DeadRenderbuffers().empty())
        glDeleteRenderbuffers(GLsizei(DeadRenderbuffers().size()), DeadRenderbuffers().data());
    // Framebuffers are deleted one at a time. A bound one is unbound first, so that gBoundFbo
    // never names a deleted framebuffer.
    for (GLuint f : DeadFbos()) {
        if (gBoundFbo == f)
            BindFramebuffer(0);
        glDeleteFramebuffers(1, &f);
    }
    DeadTextures().clear();
    DeadFbos().clear();
    DeadRenderbuffers().clear();
}

const D3DCapsOverride& CapsOverride()
{
    return gCapsOverride;
}

// Reports a fixed hardware description, trimmed by the caps override. The triangle capabilities
// are copied to the line capabilities.
D3DDEVICEDESC7 MakeDeviceCaps()
{
    D3DDEVICEDESC7 d;
    d.dwDevCaps = gCapsOverride.softwareOnly
                      ? 0u
                      : uint32_t(D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                                 D3DDEVCAPS_TEXTUREVIDEOMEMORY);
    D3DPRIMCAPS& t = d.dpcTriCaps;
    t.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                     D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
                     D3DPRASTERCAPS_WFOG;
    t.dwZCmpCaps = t.dwAlphaCmpCaps = 0xFF;
    t.dwSrcBlendCaps = t.dwDestBlendCaps = 0x1FFF;
    t.dwShadeCaps = 0xFFFFF;
    t.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_TRANSPARENCY;
    if (!gCapsOverride.noAlphaTextures)
        t.dwTextureCaps |= D3DPTEXTURECAPS_ALPHA;
    t.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                            D3DPTFILTERCAPS_MIPFLINEAR;
    t.dwTextureBlendCaps = D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA;
    t.dwTextureAddressCaps = 0x7;
    d.dpcLineCaps = t;
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.dwDeviceZBufferBitDepth = gCapsOverride.noZFormats ? 0 : (DDBD_16 | DDBD_24 | DDBD_32);
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
    d.wMaxTextureBlendStages = 4;
    d.wMaxSimultaneousTextures = gCapsOverride.noMultitexture ? 1 : 2;
    // A negative override means the default of 8 lights.
    d.dwMaxActiveLights = gCapsOverride.maxActiveLights >= 0 ? uint32_t(gCapsOverride.maxActiveLights) : 8;
    d.deviceGUID = IID_IDirect3DHALDevice;
    return d;
}

// Every surface is added at creation and removed in its destructor, under gSurfaceLock, since
// either step may happen on a worker thread.
void Register(IDirectDrawSurface7* s)
{
    std::lock_guard<std::mutex> lock(gSurfaceLock);
    Surfaces().insert(s);
}
void Unregister(IDirectDrawSurface7* s)
{
    std::lock_guard<std::mutex> lock(gSurfaceLock);
    Surfaces().erase(s);
}

} // namespace d3dgl

// The identity of the one hardware device; any fixed value serves.
const GUID IID_IDirect3DHALDevice = {
    0x7A2E0001, 0x0D3D, 0x4F6C, {0x9A, 0x61, 0x47, 0x4C, 0x44, 0x45, 0x56, 0x01}};

// ---------------------------------------------------------------- pixels

DDPIXELFORMAT D3DMakeRGBFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // DDPF_ALPHAPIXELS is set only when an alpha mask is given.
    DDPIXELFORMAT pf;
    pf.dwFlags = DDPF_RGB | (a ? uint32_t(DDPF_ALPHAPIXELS) : 0u);
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = r;
    pf.dwGBitMask = g;
    pf.dwBBitMask = b;
    pf.dwRGBAlphaBitMask = a;
    return pf;
}

// 32-bit pixels with red, green and blue at the usual places return the raw value, with alpha
// forced to 0xFF when there is no alpha mask. Other formats go channel by channel: for example,
// the 5-6-5 pixel 0xF800 reads as 0xFFFF0000.
uint32_t D3DReadARGB(const DDPIXELFORMAT& pf, const uint8_t* p)
{
    int bytes = int(pf.dwRGBBitCount / 8);
    uint32_t v = readRaw(p, bytes);
    if (bytes == 4 && pf.dwRBitMask == 0xFF0000 && pf.dwGBitMask == 0xFF00 && pf.dwBBitMask == 0xFF)
        return pf.dwRGBAlphaBitMask ? v : (v | 0xFF000000u);
    uint32_t a = pf.dwRGBAlphaBitMask ? extract8(v, pf.dwRGBAlphaBitMask) : 0xFF;
    return a << 24 | extract8(v, pf.dwRBitMask) << 16 | extract8(v, pf.dwGBitMask) << 8 |
           extract8(v, pf.dwBBitMask);
}

// A channel with no mask is dropped, because insert8 returns 0 for it. For example, 0xFFFF0000
// written as 5-6-5 stores 0xF800.
void D3DWriteARGB(const DDPIXELFORMAT& pf, uint8_t* p, uint32_t argb)
{
    int bytes = int(pf.dwRGBBitCount / 8);
    uint32_t v = insert8((argb >> 16) & 0xFF, pf.dwRBitMask) | insert8((argb >> 8) & 0xFF, pf.dwGBitMask) |
                 insert8(argb & 0xFF, pf.dwBBitMask) | insert8(argb >> 24, pf.dwRGBAlphaBitMask);
    writeRaw(p, bytes, v);
}

// ---------------------------------------------------------------- window

namespace {

// The GL objects die with the context: the surfaces forget theirs and make them
// again from their pixels when next used.
void DeleteContext()
{
    // Surfaces forget their GL names before the context goes; deleting the context frees the
    // objects themselves. Marking every surface dirty makes EnsureTexture and EnsureFramebuffer
    // build them again in the next context. Queued names belonged to the old context and are
    // dropped.
    std::lock_guard<std::mutex> surfaceLock(gSurfaceLock);
    for (IDirectDrawSurface7* s : Surfaces()) {
        s->glTexture = s->glTextureKeyed = s->glFbo = s->glColor = s->glDepth = 0;
        s->fboWidth = s->fboHeight = 0;
        s->dirty = s->keyedDirty = true;
    }
    SDL_GL_DeleteContext(gContext);
    gContext = nullptr;
    d3dgl::GLChangedOutsideDraws();
    gWhite = 0;
    gBoundFbo = 0;
    std::lock_guard<std::mutex> lock(gGarbageLock);
    DeadTextures().clear();
    DeadFbos().clear();
    DeadRenderbuffers().clear();
}

} // namespace

// Makes the window's GL context current, creating one when the window is new. This deletes the
// previous context, and with it every surface's GL objects.
bool D3DAttachWindow(SDL_Window* window)
{
    if (!window)
        return false;
    // Attaching the current window again only makes its context current, and keeps all GL objects.
    if (window == gWindow && gContext) {
        SDL_GL_MakeCurrent(gWindow, gContext);
        return true;
    }
    // The hidden window is taken aside here. It is destroyed only after the new window holds a
    // context, and only if it is not the new window itself.
    SDL_Window* hidden = gHiddenWindow;
    gHiddenWindow = nullptr;
    // A new window needs its own context.
    if (gContext)
        DeleteContext();
    // Requests a double-buffered context of GL version 2.1.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    gContext = SDL_GL_CreateContext(window);
    if (!gContext) {
        std::fprintf(stderr, "d3d: no OpenGL context: %s\n", SDL_GetError());
        gWindow = nullptr;
        return false;
    }
    gWindow = window;
    gBoundFbo = 0;
    d3dgl::GLChangedOutsideDraws();
    SDL_GL_MakeCurrent(gWindow, gContext);
    // Interval 0: a swap does not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    if (hidden && hidden != window)
        SDL_DestroyWindow(hidden);
    return true;
}

namespace d3dgl {

// Makes a context available for work done before a window is attached. It uses the main window if
// that window supports GL, and otherwise a hidden window.
bool EnsureContext()
{
    if (gContext)
        return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Devices made before the program hands its main window over (driver enumeration)
    // use the context the window will have anyway.
    SDL_Window* main = platform::MainNativeWindow();
    if (main && (SDL_GetWindowFlags(main) & SDL_WINDOW_OPENGL) && D3DAttachWindow(main))
        return true;
    // A 16×16 hidden window that only holds the context. D3DAttachWindow destroys it when a real
    // window takes over, and D3DDetachWindow destroys it too.
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w)
        return false;
    if (!D3DAttachWindow(w)) {
        SDL_DestroyWindow(w);
        return false;
    }
    // Set after the attach, because D3DAttachWindow clears gHiddenWindow.
    gHiddenWindow = w;
    return true;
}

} // namespace d3dgl

SDL_Window* D3DGetWindow()
{
    return gWindow;
}

SDL_Window* D3DCreateTestWindow(int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // As the main window does: a back buffer drawn straight into the window needs a depth
    // buffer as fine as its own. Left to the default, the window system may pick a
    // 16-bit one for one window and a 24-bit one for the next.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("Varek", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    // If SDL makes no window, null is returned. If it makes one that cannot get a context, that
    // window is destroyed and null is returned as well.
    if (w && !D3DAttachWindow(w)) {
        SDL_DestroyWindow(w);
        return nullptr;
    }
    return w;
}

void D3DSetPresentOverlay(D3DPresentOverlay overlay)
{
    // Clearing the overlay leaves every surface with its own buffer; drawing straight to the
    // window must be asked for again.
    gOverlay = overlay;
    // What is drawn over a picture must not stay in it: pictures get their own buffers again.
    if (overlay) {
        std::lock_guard<std::mutex> lock(gSurfaceLock);
        for (IDirectDrawSurface7* s : Surfaces())
            s->drawsToWindow = false;
    }
}

namespace {

// A software rasteriser shows a picture by copying the back buffer to the window and
// keeps the buffer, and it pays for a copy into the window with a pipeline of its
// own. Other drivers copy cheaply, and their back buffer may come back undefined
// after a swap, while pictures are read after they are shown (snapshots).
bool SwapKeepsTheBackBuffer()
{
    // A substring test on the renderer name of the current context. With no name, the answer is
    // false.
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") ||
                 std::strstr(r, "Software Rasterizer"));
}

} // namespace

// Lets one render-target surface draw into the window's back buffer instead of a buffer of its
// own. It refuses under an overlay, in full screen, on a driver that may lose the back buffer at a
// swap, or when the sizes or depth precision do not fit.
bool D3DDrawStraightToWindow(IDirectDrawSurface7* s)
{
    if (!s || !s->isRenderTarget() || !gWindow || !gContext || gOverlay || gFullscreen ||
        !SwapKeepsTheBackBuffer())
        return false;
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(gWindow, &ww, &wh);
    if (int(s->desc.dwWidth) != ww || int(s->desc.dwHeight) != wh) {
        std::fprintf(stderr, "d3d: a %ux%u picture keeps its own buffer: the window is %dx%d\n",
                     s->desc.dwWidth, s->desc.dwHeight, ww, wh);
        return false;
    }
    // The window's depth buffer must be at least as fine as the one the surface would get.
    int depthBits = 0;
    // A failed attribute query also refuses, and reports SDL's error text.
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) != 0 || depthBits < s->ownDepthBits()) {
        std::fprintf(stderr,
                     "d3d: the picture keeps its own buffer: the window's depth buffer has %d bits (%s)\n",
                     depthBits, SDL_GetError());
        return false;
    }
    {
        // Only one surface may draw to the window at a time, so every other surface goes back to
        // its own buffer.
        std::lock_guard<std::mutex> lock(gSurfaceLock);
        for (IDirectDrawSurface7* other : Surfaces())
            other->drawsToWindow = false;
    }
    s->drawsToWindow = true;
    s->windowDepthBits = depthBits;
    // For a window surface this only drops any own buffer. The window's back buffer is then bound
    // and cleared to black and far depth.
    d3dgl::EnsureFramebuffer(s);
    d3dgl::BindFramebuffer(0);
    d3dgl::ClearNewBuffer(true);
    d3dgl::GLChangedOutsideDraws();
    return true;
}

// Setting a new callback keeps the old picture; it goes stale at the next present. Clearing the
// callback frees both buffers, so D3DLastWindowPicture returns false until a callback is set again
// and a picture is read.
void D3DKeepWindowPictures(bool (*due)())
{
    gWindowPictureDue = due;
    if (!due) {
        gWindowPicture.clear();
        gWindowPicture.shrink_to_fit();
        gWindowRows.clear();
        gWindowRows.shrink_to_fit();
        gWindowPictureWidth = gWindowPictureHeight = 0;
    }
}

bool D3DLastWindowPicture(std::vector<uint32_t>& rgb, int& width, int& height)
{
    // Example: a picture read at present 7 is returned while gPresents is 7, and refused once it
    // is 8. The picture is copied out, so the kept one stays for later calls.
    if (gWindowPicture.empty() || gPicturePresent != gPresents)
        return false;
    rgb = gWindowPicture;
    width = gWindowPictureWidth;
    height = gWindowPictureHeight;
    return true;
}

// The surface is looked up under the lock, but presented after the lock is released. The present
// runs the overlay again, and may read the window again.
bool D3DPresentAgain()
{
    IDirectDrawSurface7* last = nullptr;
    {
        // The surface may have been released since; only a live one is shown.
        std::lock_guard<std::mutex> lock(gSurfaceLock);
        if (gLastPresented && Surfaces().count(gLastPresented))
            last = gLastPresented;
    }
    if (!last || !gWindow)
        return false;
    present(last);
    return true;
}

// Does nothing without a context. Otherwise the GL objects go, and the window is forgotten
// together with any hidden window.
void D3DDetachWindow()
{
    if (gContext) {
        DeleteContext();
        gWindow = nullptr;
        if (gHiddenWindow)
            SDL_DestroyWindow(gHiddenWindow);
        gHiddenWindow = nullptr;
    }
}

void D3DDestroyTestWindow(SDL_Window* window)
{
    if (!window)
        return;
    // Detaches first when the window is the current one, so that the context is gone before its
    // window is destroyed.
    if (window == gWindow)
        D3DDetachWindow();
    SDL_DestroyWindow(window);
}

void D3DSetFakeDisplayModes(const std::vector<D3DDisplayMode>* modes)
{
    // Only the pointer is stored. A null pointer returns to asking SDL.
    gFakeModes = modes;
}
void D3DSetCapsOverride(const D3DCapsOverride* caps)
{
    // The override is copied, so the caller's struct can go away afterwards.
    gCapsOverride = caps ? *caps : D3DCapsOverride{};
}

// 3- or 4-byte desktops report 32; narrower ones report bytes × 8. If SDL cannot give the mode, 32
// is assumed.
int D3DDesktopBitsPerPixel()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 32;
    int bytes = SDL_BYTESPERPIXEL(m.format);
    return bytes >= 3 ? 32 : bytes * 8;
}

bool D3DDesktopSize(int& width, int& height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0 || m.w <= 0 || m.h <= 0)
        return false;
    width = m.w;
    height = m.h;
    return true;
}

// ---------------------------------------------------------------- palette, clipper

HRESULT IDirectDrawPalette::SetEntries(uint32_t first, uint32_t count, const PALETTEENTRY* src)
{
    // first is checked before the subtraction, so 256 - first cannot wrap. For example, first 250
    // allows a count of up to 6. A count of 0 copies nothing.
    if (first > 256 || count > 256 - first || !src)
        return DDERR_INVALIDPARAMS;
    std::copy(src, src + count, entries + first);
    return DD_OK;
}

HRESULT IDirectDrawClipper::SetHWnd(uint32_t, SDL_Window* w)
{
    // The flags are ignored. The stored window is not used for clipping; SetClipper accepts any
    // clipper without keeping it.
    window = w;
    return DD_OK;
}

// ---------------------------------------------------------------- surfaces

IDirectDrawSurface7::~IDirectDrawSurface7()
{
    // Unregistered first, so that the registry walks no longer see a half-destroyed surface. Each
    // attached surface has its back pointer cleared before it is released.
    d3dgl::Unregister(this);
    if (zBuffer)
        zBuffer->Release();
    for (IDirectDrawSurface7* s : chain) {
        s->front = nullptr;
        s->Release();
    }
    for (IDirectDrawSurface7* s : mipLevels) {
        s->mipTop = nullptr;
        s->Release();
    }
    if (palette)
        palette->Release();
    // The GL names are only queued, since the destructor may run on a thread without the context.
    // glColor has its own call because DeleteLater takes one texture per call.
    d3dgl::DeleteLater(glTexture, glFbo, glDepth);
    d3dgl::DeleteLater(glTextureKeyed, 0, 0);
    d3dgl::DeleteLater(glColor, 0, 0);
}

// The top level's plain texture is marked too, because mip levels are uploaded as part of the top
// surface's texture.
void IDirectDrawSurface7::pixelsChanged()
{
    dirty = keyedDirty = true;
    if (mipTop)
        mipTop->dirty = true;
}

// CreateSurface stores level i at mipLevels[i-1], so a level with mipLevel i gets the next one
// down at mipLevels[i]. Past the last level the result is null.
IDirectDrawSurface7* IDirectDrawSurface7::nextMipLevel() const
{
    const IDirectDrawSurface7* top = mipTop ? mipTop : this;
    return mipLevel < top->mipLevels.size() ? top->mipLevels[mipLevel] : nullptr;
}

// The surface's rectangle, or the whole surface when none is given; false when
// the rectangle lies outside the surface or is empty.
bool IDirectDrawSurface7::syncArea(const RECT* area, RECT& out) const
{
    // Example: the area {-5,2,10,600} on a 640×480 surface gives {0,2,10,480}. A null area gives
    // the whole surface.
    out = RECT{0, 0, int32_t(desc.dwWidth), int32_t(desc.dwHeight)};
    if (area) {
        out.left = std::max(area->left, out.left);
        out.top = std::max(area->top, out.top);
        out.right = std::min(area->right, out.right);
        out.bottom = std::min(area->bottom, out.bottom);
    }
    return out.left < out.right && out.top < out.bottom;
}

// Copies the area from the GL buffer into the CPU pixels. It returns without copying for surfaces
// that are not render targets, for empty areas and when no buffer can be made.
void IDirectDrawSurface7::syncFromGL(const RECT* area)
{
    RECT a;
    if (!isRenderTarget() || !syncArea(area, a) || !d3dgl::EnsureFramebuffer(this))
        return;
    d3dgl::BindFramebuffer(glFbo);
    const int h = int(desc.dwHeight);
    const int aw = a.right - a.left, ah = a.bottom - a.top;
    // The window's rows run bottom first, the surface's top first.
    const int glY = drawsToWindow ? h - a.bottom : a.top;
    const int bpp = bytesPerPixel();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (drawsToWindow)
        glReadBuffer(GL_BACK);
    // 32-bit ARGB pixels are what GL gives: read straight into them, without a
    // copy of the whole surface on every lock.
    if (!drawsToWindow && bpp == 4 && desc.ddpfPixelFormat.dwRBitMask == 0xFF0000 && desc.lPitch % 4 == 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, int(desc.lPitch / 4));
        glReadPixels(a.left, glY, aw, ah, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data() + size_t(a.top) * desc.lPitch + size_t(a.left) * 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    std::vector<uint32_t> argb(size_t(aw) * ah);
    glReadPixels(a.left, glY, aw, ah, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    for (int y = 0; y < ah; ++y) {
        uint8_t* row = pixels.data() + size_t(a.top + y) * desc.lPitch + size_t(a.left) * bpp;
        // Window rows come bottom first, so row y of the area is taken from the end of the read.
        const uint32_t* from = argb.data() + size_t(drawsToWindow ? ah - 1 - y : y) * aw;
        // With red at 0xFF0000, the read ARGB values are stored as they are. Other formats are
        // converted pixel by pixel.
        if (bpp == 4 && desc.ddpfPixelFormat.dwRBitMask == 0xFF0000) {
            std::memcpy(row, from, size_t(aw) * 4);
        } else {
            for (int x = 0; x < aw; ++x)
                D3DWriteARGB(desc.ddpfPixelFormat, row + x * bpp, from[x]);
        }
    }
}

// Writes the area of the CPU pixels back into the GL buffer. The guards are the same as in
// syncFromGL.
void IDirectDrawSurface7::syncToGL(const RECT* area)
{
    RECT a;
    if (!isRenderTarget() || !syncArea(area, a) || !d3dgl::EnsureFramebuffer(this))
        return;
    const int h = int(desc.dwHeight);
    const int aw = a.right - a.left, ah = a.bottom - a.top;
    std::vector<uint32_t> argb(size_t(aw) * ah);
    const int bpp = bytesPerPixel();
    for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x)
            argb[size_t(drawsToWindow ? ah - 1 - y : y) * aw + x] =
                D3DReadARGB(desc.ddpfPixelFormat,
                            pixels.data() + size_t(a.top + y) * desc.lPitch + size_t(a.left + x) * bpp);
    d3dgl::GLChangedOutsideDraws();
    // The window has no texture to update, so the pixels are drawn with everything that could
    // change them switched off, inside a push and pop.
    if (drawsToWindow) {
        // The window's pixels are written as they are, through no texture or test.
        d3dgl::BindFramebuffer(0);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        for (int u = 3; u >= 0; --u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glDisable(GL_TEXTURE_2D);
        }
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPixelZoom(1, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Window positions count from the bottom: an area with bottom 20 on h = 480 starts at y =
        // 460, and the rows were flipped above.
        glWindowPos2i(a.left, h - a.bottom);
        glDrawPixels(aw, ah, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
        glPopAttrib();
        return;
    }
    // The own buffer is the colour texture. Its rows are top first like the pixels, so a sub-image
    // upload writes the area in place.
    GLint prevTex = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
    glBindTexture(GL_TEXTURE_2D, glColor);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, a.left, a.top, aw, ah, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    argb.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(prevTex));
}

// One lock at a time. Surfaces with no CPU pixels (the primary and z-buffers) refuse. A render
// target is first brought up to date from GL for the locked area only.
HRESULT IDirectDrawSurface7::Lock(const RECT* rect, DDSURFACEDESC2* out, uint32_t flags, void*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    if (locked)
        return DDERR_SURFACEBUSY;
    if (pixels.empty())
        return DDERR_UNSUPPORTED;
    size_t offset = 0;
    if (rect) {
        // The rectangle must lie inside the surface and be non-empty; it is not clipped.
        if (rect->left < 0 || rect->top < 0 || rect->right > int(desc.dwWidth) ||
            rect->bottom > int(desc.dwHeight) || rect->left >= rect->right || rect->top >= rect->bottom)
            return DDERR_INVALIDRECT;
        // Example: top 2 and left 3 with a pitch of 64 at 2 bytes give 2·64 + 3·2 = 134. lpSurface
        // then points at the rectangle's first pixel, and rows keep the full pitch.
        offset = size_t(rect->top) * desc.lPitch + size_t(rect->left) * bytesPerPixel();
    }
    // A lock of a rectangle reads and writes back only that rectangle: a pick
    // test locks a pixel or two once per object tested.
    lockedArea = rect ? *rect : RECT{0, 0, int32_t(desc.dwWidth), int32_t(desc.dwHeight)};
    if (isRenderTarget())
        syncFromGL(&lockedArea);
    *out = desc;
    out->dwFlags |= DDSD_PITCH | DDSD_LPSURFACE;
    out->lpSurface = pixels.data() + offset;
    locked = true;
    // A read-only lock makes Unlock skip marking textures dirty and writing back to GL.
    readOnlyLock = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

// The rectangle argument is ignored; the area recorded by Lock is the one written back.
HRESULT IDirectDrawSurface7::Unlock(const RECT*)
{
    if (!locked)
        return DDERR_NOTLOCKED;
    locked = false;
    if (!readOnlyLock) {
        pixelsChanged();
        if (isRenderTarget())
            syncToGL(&lockedArea);
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* out) const
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = desc;
    // The pixel pointer is handed out only by Lock.
    out->lpSurface = nullptr;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetPixelFormat(DDPIXELFORMAT* out) const
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = desc.ddpfPixelFormat;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetColorKey(uint32_t flags, const DDCOLORKEY* key)
{
    if (!(flags & DDCKEY_SRCBLT))
        return DDERR_UNSUPPORTED;
    // A null key removes the key. Either way the keyed texture is rebuilt before its next use.
    hasColorKey = key != nullptr;
    if (key)
        colorKey = *key;
    keyedDirty = true;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetColorKey(uint32_t flags, DDCOLORKEY* key) const
{
    if (!(flags & DDCKEY_SRCBLT) || !key)
        return DDERR_INVALIDPARAMS;
    if (!hasColorKey)
        return DDERR_NOCOLORKEY;
    *key = colorKey;
    return DD_OK;
}

// For a render target, only the one pixel is brought from GL, so the read stays cheap.
bool IDirectDrawSurface7::ReadPixel(int x, int y, uint32_t* argb)
{
    if (x < 0 || y < 0 || x >= int(desc.dwWidth) || y >= int(desc.dwHeight) || pixels.empty())
        return false;
    if (isRenderTarget()) {
        const RECT pixel{x, y, x + 1, y + 1};
        syncFromGL(&pixel);
    }
    *argb = D3DReadARGB(desc.ddpfPixelFormat,
                        pixels.data() + size_t(y) * desc.lPitch + size_t(x) * bytesPerPixel());
    return true;
}

// Copies or fills between surfaces. It works on GL where the destination has a buffer and the
// source does not, and on the CPU copies otherwise.
HRESULT IDirectDrawSurface7::Blt(const RECT* destRect, IDirectDrawSurface7* src, const RECT* srcRect,
                                 uint32_t flags, const DDBLTFX* fx)
{
    if (locked)
        return DDERR_SURFACEBUSY;
    int dw = int(desc.dwWidth), dh = int(desc.dwHeight);
    // Any blit onto the primary presents the whole source surface: the rectangles and keys are
    // ignored, and a colour fill does nothing.
    if (isPrimary()) {
        // Blitting onto the window presents the picture.
        if (flags & DDBLT_COLORFILL)
            return DD_OK;
        if (!src)
            return DDERR_INVALIDPARAMS;
        present(src);
        return DD_OK;
    }
    RECT d = destRect ? *destRect : RECT{0, 0, dw, dh};
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        d.left = std::max(d.left, 0);
        d.top = std::max(d.top, 0);
        d.right = std::min(d.right, dw);
        d.bottom = std::min(d.bottom, dh);
        if (d.left >= d.right || d.top >= d.bottom)
            return DD_OK;
        // Z-buffers have no colour pixels, so filling one succeeds without any effect.
        if (desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER)
            return DD_OK;
        // Example: a 5-6-5 fill of 0x001F reads as 0xFF0000FF, and the buffer is cleared to blue
        // within a scissor box.
        if (isRenderTarget() && d3dgl::EnsureFramebuffer(this)) {
            // Fill colours are given in the surface's own pixel format.
            uint8_t raw[4];
            writeRaw(raw, bytesPerPixel(), fx->dwFillColor);
            uint32_t c = D3DReadARGB(desc.ddpfPixelFormat, raw);
            d3dgl::BindFramebuffer(glFbo);
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glEnable(GL_SCISSOR_TEST);
            // The window counts rows from the bottom: with dh = 480, a box with bottom 100 starts
            // at y = 380.
            glScissor(d.left, drawsToWindow ? dh - d.bottom : d.top, d.right - d.left, d.bottom - d.top);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(((c >> 16) & 0xFF) / 255.f, ((c >> 8) & 0xFF) / 255.f, (c & 0xFF) / 255.f,
                         (c >> 24) / 255.f);
            glClear(GL_COLOR_BUFFER_BIT);
            glPopAttrib();
            return DD_OK;
        }
        // Without a GL buffer, the raw fill value is written into each pixel, and the textures are
        // marked dirty.
        int bpp = bytesPerPixel();
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x)
                writeRaw(pixels.data() + size_t(y) * desc.lPitch + size_t(x) * bpp, bpp, fx->dwFillColor);
        pixelsChanged();
        return DD_OK;
    }
    if (!src || src->pixels.empty())
        return DDERR_INVALIDPARAMS;
    int sw = int(src->desc.dwWidth), sh = int(src->desc.dwHeight);
    RECT s = srcRect ? *srcRect : RECT{0, 0, sw, sh};
    // Empty rectangles are rejected before clipping. Rectangles that clipping empties are accepted
    // as a blit that copies nothing.
    if (s.left >= s.right || s.top >= s.bottom || d.left >= d.right || d.top >= d.bottom)
        return DDERR_INVALIDRECT;
    clipRects(d, s, dw, dh, sw, sh);
    if (d.left >= d.right || d.top >= d.bottom || s.left >= s.right || s.top >= s.bottom)
        return DD_OK;
    bool keyed = (flags & DDBLT_KEYSRC) && src->hasColorKey;
    // A CPU-only source onto a GL target is drawn as a textured quad, scaled to the destination,
    // and keyed by alpha test when asked.
    if (isRenderTarget() && !src->isRenderTarget() && d3dgl::EnsureFramebuffer(this)) {
        GLuint tex = d3dgl::EnsureTexture(src, keyed);
        d3dgl::BindFramebuffer(glFbo);
        drawTexturedQuad(tex, dw, dh, d, s, sw, sh, keyed, drawsToWindow);
        return DD_OK;
    }
    // Otherwise both sides are brought to their CPU copies, the copy is made there, and a
    // render-target destination is written back to GL at the end.
    if (src->isRenderTarget())
        src->syncFromGL();
    if (isRenderTarget())
        syncFromGL();
    int dbpp = bytesPerPixel(), sbpp = src->bytesPerPixel();
    bool sameFormat = desc.ddpfPixelFormat == src->desc.ddpfPixelFormat;
    int dwid = d.right - d.left, dhgt = d.bottom - d.top, swid = s.right - s.left, shgt = s.bottom - s.top;
    D3DPixelBytes copy;
    const uint8_t* sp = src->pixels.data();
    // A blit within one surface reads from a copy, so overlapping rectangles see the original
    // pixels.
    if (src == this) {
        copy = pixels;
        sp = copy.data();
    }
    // Example: a 4-pixel-wide source shrunk to 2 averages source pixels 0–1 into x = 0 and 2–3
    // into x = 1. Adding n/2 rounds each channel's mean.
    if ((desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP) && !keyed && (swid > dwid || shgt > dhgt)) {
        // Shrinking onto a mip level averages the source pixels each level pixel covers.
        for (int y = 0; y < dhgt; ++y) {
            int sy0 = s.top + int(int64_t(y) * shgt / dhgt);
            int sy1 = std::max(sy0 + 1, s.top + int(int64_t(y + 1) * shgt / dhgt));
            for (int x = 0; x < dwid; ++x) {
                int sx0 = s.left + int(int64_t(x) * swid / dwid);
                int sx1 = std::max(sx0 + 1, s.left + int(int64_t(x + 1) * swid / dwid));
                uint64_t sum[4] = {};
                for (int yy = sy0; yy < sy1; ++yy)
                    for (int xx = sx0; xx < sx1; ++xx) {
                        uint32_t c = D3DReadARGB(src->desc.ddpfPixelFormat,
                                                 sp + size_t(yy) * src->desc.lPitch + size_t(xx) * sbpp);
                        for (int k = 0; k < 4; ++k)
                            sum[k] += (c >> (8 * k)) & 0xFF;
                    }
                const uint64_t n = uint64_t(sy1 - sy0) * uint64_t(sx1 - sx0);
                uint32_t c = 0;
                for (int k = 0; k < 4; ++k)
                    c |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
                D3DWriteARGB(desc.ddpfPixelFormat,
                             pixels.data() + size_t(d.top + y) * desc.lPitch + size_t(d.left + x) * dbpp, c);
            }
        }
        pixelsChanged();
        return DD_OK;
    }
    // Nearest sampling: a 2-pixel source stretched to 4 maps x = 0 and 1 to source 0, and x = 2
    // and 3 to source 1.
    for (int y = 0; y < dhgt; ++y) {
        int sy = s.top + int(int64_t(y) * shgt / dhgt);
        for (int x = 0; x < dwid; ++x) {
            int sx = s.left + int(int64_t(x) * swid / dwid);
            const uint8_t* p = sp + size_t(sy) * src->desc.lPitch + size_t(sx) * sbpp;
            // Key pixels leave the destination pixel as it was.
            if (keyed && isKey(src, readRaw(p, sbpp)))
                continue;
            uint8_t* q = pixels.data() + size_t(d.top + y) * desc.lPitch + size_t(d.left + x) * dbpp;
            if (sameFormat)
                std::memcpy(q, p, size_t(dbpp));
            else
                D3DWriteARGB(desc.ddpfPixelFormat, q, D3DReadARGB(src->desc.ddpfPixelFormat, p));
        }
    }
    pixelsChanged();
    if (isRenderTarget())
        syncToGL();
    return DD_OK;
}

// The destination rectangle takes the source's size, so nothing is scaled. Only the source-key
// flag is passed on to Blt.
HRESULT IDirectDrawSurface7::BltFast(int32_t x, int32_t y, IDirectDrawSurface7* src, const RECT* srcRect,
                                     uint32_t flags)
{
    if (!src)
        return DDERR_INVALIDPARAMS;
    RECT s = srcRect ? *srcRect : RECT{0, 0, int(src->desc.dwWidth), int(src->desc.dwHeight)};
    RECT d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    return Blt(&d, src, &s, (flags & DDBLTFAST_SRCCOLORKEY) ? uint32_t(DDBLT_KEYSRC) : 0u, nullptr);
}

// Presents the first back buffer without exchanging buffers, so the device goes on drawing into
// the same surface.
HRESULT IDirectDrawSurface7::Flip(IDirectDrawSurface7*, uint32_t)
{
    if (!isPrimary() || chain.empty())
        return DDERR_NOTFOUND;
    present(chain.front());
    return DD_OK;
}

// The tests run in order, and a later match replaces an earlier one: z-buffer, then back buffer,
// then the next mip level. The caller receives a reference it must release.
HRESULT IDirectDrawSurface7::GetAttachedSurface(const DDSCAPS2* caps, IDirectDrawSurface7** out)
{
    if (!caps || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if ((caps->dwCaps & DDSCAPS_ZBUFFER) && zBuffer)
        *out = zBuffer;
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && !chain.empty())
        *out = chain.front();
    if (IDirectDrawSurface7* next = nextMipLevel(); (caps->dwCaps & DDSCAPS_MIPMAP) && next)
        *out = next;
    if (!*out)
        return DDERR_NOTFOUND;
    (*out)->AddRef();
    return DD_OK;
}

// Each surface gets a reference before its callback, and the callback receives a copy of the
// description. After a cancel, the remaining surfaces get no reference.
HRESULT IDirectDrawSurface7::EnumAttachedSurfaces(void* ctx, EnumSurfacesCallback cb)
{
    if (!cb)
        return DDERR_INVALIDPARAMS;
    std::vector<IDirectDrawSurface7*> list = chain;
    if (zBuffer)
        list.push_back(zBuffer);
    if (IDirectDrawSurface7* next = nextMipLevel())
        list.push_back(next);
    for (IDirectDrawSurface7* s : list) {
        s->AddRef();
        DDSURFACEDESC2 d = s->desc;
        if (cb(s, &d, ctx) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

// Only a z-buffer of the same size can be attached, and only one at a time. An existing buffer is
// rebuilt at once with depth; a buffer made later takes the z-buffer into account when it is made.
HRESULT IDirectDrawSurface7::AddAttachedSurface(IDirectDrawSurface7* s)
{
    if (!s || !(s->desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER))
        return DDERR_UNSUPPORTED;
    if (zBuffer)
        return MakeDDResult(410); // already attached
    if (s->desc.dwWidth != desc.dwWidth || s->desc.dwHeight != desc.dwHeight)
        return MakeDDResult(10);
    s->AddRef();
    zBuffer = s;
    if (glFbo)
        d3dgl::EnsureFramebuffer(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::DeleteAttachedSurface(uint32_t, IDirectDrawSurface7* s)
{
    if (!s || s != zBuffer)
        return MakeDDResult(460);
    zBuffer = nullptr;
    s->Release();
    if (glFbo)
        d3dgl::EnsureFramebuffer(this);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetPalette(IDirectDrawPalette* p)
{
    // The new palette gets its reference before the old one is released, so setting the same
    // palette again does not free it.
    if (p)
        p->AddRef();
    if (palette)
        palette->Release();
    palette = p;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper*)
{
    return DD_OK;
}

// ---------------------------------------------------------------- DirectDraw

HRESULT DirectDrawEnumerateEx(DDEnumCallbackEx cb, void* ctx, uint32_t)
{
    if (!cb)
        return DDERR_INVALIDPARAMS;
    // Reports the single driver, with a null GUID, and ignores what the callback returns.
    cb(nullptr, "Primary Display Driver", "display", ctx, nullptr);
    return DD_OK;
}

HRESULT DirectDrawCreateEx(const GUID* guid, IDirectDraw7** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (guid)
        return MakeDDResult(561); // only the primary display driver exists
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return MakeDDResult(563);
    *out = new IDirectDraw7();
    return DD_OK;
}

HRESULT IDirectDraw7::SetCooperativeLevel(SDL_Window* w, uint32_t flags)
{
    // The flags are stored in any case. A null window keeps the window set earlier.
    coopFlags = flags;
    if (w) {
        if (!D3DAttachWindow(w))
            return DDERR_NOHWND;
        window = w;
    }
    return DD_OK;
}

HRESULT IDirectDraw7::SetCooperativeLevel(platform::Window* w, uint32_t flags)
{
    return SetCooperativeLevel(w ? platform::NativeWindow(w) : nullptr, flags);
}

// Builds a surface from a description: the primary, with an optional flipping chain, or an
// offscreen, texture or z surface, with optional mip levels. Each surface is registered as soon as
// it exists.
HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* in, IDirectDrawSurface7** out, void*)
{
    if (!in || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DDSURFACEDESC2 d = *in;
    uint32_t caps = d.ddsCaps.dwCaps;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // The primary takes the window's drawable size, or 640×480 with no window. It is 32-bit
        // when windowed, and in full screen it takes the mode's size and depth.
        SDL_Window* w = window ? window : gWindow;
        int ww = 640, wh = 480;
        if (w)
            SDL_GL_GetDrawableSize(w, &ww, &wh);
        DDSURFACEDESC2 mode;
        GetDisplayMode(&mode);
        if (fullscreen) {
            // The flipping chain has the mode's size whatever size the display gave
            // the window; presenting scales it to the window.
            ww = int(modeWidth);
            wh = int(modeHeight);
        }
        d.dwWidth = uint32_t(ww);
        d.dwHeight = uint32_t(wh);
        d.ddpfPixelFormat = displayFormat(fullscreen ? mode.ddpfPixelFormat.dwRGBBitCount : 32);
    } else {
        if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || d.dwWidth == 0 || d.dwHeight == 0 ||
            d.dwWidth > 16384 || d.dwHeight > 16384)
            return DDERR_INVALIDPARAMS;
        // Without a given format, a surface takes the display's current format.
        if (!(d.dwFlags & DDSD_PIXELFORMAT)) {
            DDSURFACEDESC2 mode;
            GetDisplayMode(&mode);
            d.ddpfPixelFormat = mode.ddpfPixelFormat;
        }
    }
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    bool zFormat = (caps & DDSCAPS_ZBUFFER) != 0;
    if (zFormat) {
        // A z surface may omit its format, but a given one must be a z format. z surfaces skip the
        // bit-count check below.
        if (!(pf.dwFlags & DDPF_ZBUFFER) && (d.dwFlags & DDSD_PIXELFORMAT))
            return MakeDDResult(145);
    } else if (pf.dwFlags &
               (DDPF_FOURCC | DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4)) {
        return MakeDDResult(145); // invalid pixel format: no compressed or small palette formats here
    } else if (pf.dwRGBBitCount != 8 && pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 24 &&
               pf.dwRGBBitCount != 32) {
        return MakeDDResult(145);
    }
    // A complex mip-mapped texture gets its smaller levels attached, each half
    // the size of the one above (at least 1); the whole chain when no count is given.
    uint32_t mipCount = 1;
    const bool mipChain = (caps & DDSCAPS_MIPMAP) && (caps & DDSCAPS_COMPLEX) && (caps & DDSCAPS_TEXTURE) &&
                          !zFormat && !(caps & DDSCAPS_PRIMARYSURFACE);
    if (mipChain) {
        uint32_t most = 1;
        // Counts the levels down to 1 pixel. For 256×64, 256>>8 is still 1 and 256>>9 is 0, so
        // `most` is 9 (256 down to 1).
        while ((std::max(d.dwWidth, d.dwHeight) >> most) != 0)
            ++most;
        mipCount = (d.dwFlags & DDSD_MIPMAPCOUNT) ? d.dwMipMapCount : most;
        if (mipCount == 0 || mipCount > most)
            return DDERR_INVALIDPARAMS;
        d.dwFlags |= DDSD_MIPMAPCOUNT;
        d.dwMipMapCount = mipCount;
    } else if ((d.dwFlags & DDSD_MIPMAPCOUNT) && d.dwMipMapCount > 1) {
        return DDERR_INVALIDPARAMS;
    }
    auto* s = new IDirectDrawSurface7();
    d.dwFlags |= DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    if (caps & DDSCAPS_PRIMARYSURFACE)
        d.ddsCaps.dwCaps |= DDSCAPS_FRONTBUFFER | DDSCAPS_VIDEOMEMORY;
    int bpp = int(pf.dwRGBBitCount / 8);
    // Rows are padded to 4 bytes: a width of 3 at 3 bytes gives 9, rounded up to 12.
    d.lPitch = (int(d.dwWidth) * bpp + 3) & ~3;
    d.lpSurface = nullptr;
    s->desc = d;
    // Only offscreen and texture surfaces hold CPU pixels; the primary and z-buffers have none.
    if (!(caps & DDSCAPS_PRIMARYSURFACE) && !zFormat)
        s->pixels.resize(size_t(d.lPitch) * d.dwHeight);
    if (d.dwFlags & DDSD_CKSRCBLT) {
        s->hasColorKey = true;
        s->colorKey = d.ddckCKSrcBlt;
    }
    d3dgl::Register(s);
    if ((caps & DDSCAPS_PRIMARYSURFACE) && (caps & DDSCAPS_FLIP)) {
        // A flipping chain: the first back buffer is what the device draws into.
        uint32_t count = (in->dwFlags & DDSD_BACKBUFFERCOUNT) ? std::max(1u, in->dwBackBufferCount) : 1;
        if (count > 2) {
            s->Release();
            return DDERR_UNSUPPORTED;
        }
        for (uint32_t i = 0; i < count; ++i) {
            DDSURFACEDESC2 bd;
            bd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            bd.dwWidth = d.dwWidth;
            bd.dwHeight = d.dwHeight;
            bd.ddpfPixelFormat = d.ddpfPixelFormat;
            bd.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                (i == 0 ? uint32_t(DDSCAPS_BACKBUFFER) : 0u);
            IDirectDrawSurface7* b = nullptr;
            if (FAILED(CreateSurface(&bd, &b, nullptr))) {
                s->Release();
                return DDERR_OUTOFVIDEOMEMORY;
            }
            // The back pointer lets the chain find the primary. The primary's destructor clears it
            // and releases each buffer.
            b->front = s;
            s->chain.push_back(b);
        }
    }
    for (uint32_t i = 1; i < mipCount; ++i) {
        DDSURFACEDESC2 ld;
        ld.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        // Each level halves both sides, down to at least 1: for 256×64, level 7 is 2×1.
        ld.dwWidth = std::max(1u, d.dwWidth >> i);
        ld.dwHeight = std::max(1u, d.dwHeight >> i);
        ld.ddpfPixelFormat = d.ddpfPixelFormat;
        // COMPLEX is removed so the recursive call builds no chain of its own. It is added back
        // afterwards, with the count of levels from this one down: level 1 of a 9-level chain
        // reports 8.
        ld.ddsCaps.dwCaps = caps & ~uint32_t(DDSCAPS_COMPLEX);
        ld.ddsCaps.dwCaps2 = d.ddsCaps.dwCaps2 | DDSCAPS2_MIPMAPSUBLEVEL;
        ld.dwTextureStage = d.dwTextureStage;
        IDirectDrawSurface7* level = nullptr;
        if (FAILED(CreateSurface(&ld, &level, nullptr))) {
            s->Release();
            return DDERR_OUTOFVIDEOMEMORY;
        }
        level->desc.ddsCaps.dwCaps |= DDSCAPS_COMPLEX;
        level->desc.dwFlags |= DDSD_MIPMAPCOUNT;
        level->desc.dwMipMapCount = mipCount - i;
        level->mipTop = s;
        level->mipLevel = i;
        s->mipLevels.push_back(level);
    }
    *out = s;
    return DD_OK;
}

// While the picture is scaled to the window, the window hands the game mouse
// positions in the picture's pixels.
static void setLogicalClientSize(SDL_Window* w, int width, int height)
{
    // A size of 0×0, as set by RestoreDisplayMode, hands positions back in the window's own
    // pixels.
    if (platform::HWND hwnd = w ? platform::WindowFromNative(SDL_GetWindowID(w)) : nullptr)
        hwnd->SetLogicalClientSize(width, height);
}

// Resizes the window to the mode and makes it full screen. The surfaces' sizes and formats follow
// from the stored mode.
HRESULT IDirectDraw7::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t, uint32_t)
{
    if (bpp != 16 && bpp != 32 && bpp != 24)
        return DDERR_UNSUPPORTEDMODE;
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return DDERR_INVALIDPARAMS;
    SDL_Window* w = window ? window : gWindow;
    if (!w)
        return DDERR_NOHWND;
    SDL_DisplayMode want{};
    want.w = int(width);
    want.h = int(height);
    SDL_DisplayMode got;
    if (!gFakeModes) {
        // No fitting mode (or one of no size, see EnumDisplayModes): the window keeps the
        // desktop's mode, and presenting scales the chain to it.
        if (SDL_GetClosestDisplayMode(0, &want, &got) && got.w > 0 && got.h > 0)
            SDL_SetWindowDisplayMode(w, &got);
    }
    SDL_SetWindowSize(w, int(width), int(height));
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0)
        return DDERR_UNSUPPORTEDMODE;
    // Both flags are set only after the switch succeeds. A failure leaves them as they were.
    fullscreen = gFullscreen = true;
    modeWidth = width;
    modeHeight = height;
    modeBpp = bpp;
    setLogicalClientSize(w, int(width), int(height));
    return DD_OK;
}

HRESULT IDirectDraw7::RestoreDisplayMode()
{
    SDL_Window* w = window ? window : gWindow;
    // Only a window left full screen by this object is returned to the desktop. Both flags are
    // cleared in every case.
    if (fullscreen && w) {
        setLogicalClientSize(w, 0, 0);
        SDL_SetWindowFullscreen(w, 0);
    }
    fullscreen = gFullscreen = false;
    return DD_OK;
}

HRESULT IDirectDraw7::GetDisplayMode(DDSURFACEDESC2* out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = DDSURFACEDESC2{};
    // Windowed, this reports the desktop's size and depth, and falls back to 640×480 if SDL gives
    // no mode. In full screen it reports the stored mode.
    uint32_t w = 640, h = 480, bpp = uint32_t(D3DDesktopBitsPerPixel());
    if (fullscreen) {
        w = modeWidth;
        h = modeHeight;
        bpp = modeBpp;
    } else {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
            w = uint32_t(m.w);
            h = uint32_t(m.h);
        }
    }
    out->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    out->dwWidth = w;
    out->dwHeight = h;
    out->ddpfPixelFormat = displayFormat(bpp);
    return DD_OK;
}

HRESULT IDirectDraw7::GetAvailableVidMem(const DDSCAPS2*, uint32_t* total, uint32_t* free)
{
    // A nonzero override replaces the default amount. The caps argument is ignored, and free
    // memory always equals total.
    const uint32_t amount = gCapsOverride.videoMemory ? gCapsOverride.videoMemory : kVideoMemory;
    if (total)
        *total = amount;
    if (free)
        *free = amount;
    return DD_OK;
}

HRESULT IDirectDraw7::GetCaps(DDCAPS* hal, DDCAPS* hel)
{
    if (hal) {
        *hal = DDCAPS{};
        hal->dwCaps = DDCAPS_3D;
        hal->dwCaps2 = DDCAPS2_CANRENDERWINDOWED;
        // The HAL memory is always kVideoMemory, whatever the override says. The HEL capabilities
        // are all empty.
        hal->dwVidMemTotal = hal->dwVidMemFree = kVideoMemory;
    }
    if (hel)
        *hel = DDCAPS{};
    return DD_OK;
}

HRESULT IDirectDraw7::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, uint32_t)
{
    if (!id)
        return DDERR_INVALIDPARAMS;
    *id = DDDEVICEIDENTIFIER2{};
    std::snprintf(id->szDriver, sizeof id->szDriver, "opengl");
    const char* video = SDL_GetCurrentVideoDriver();
    // The driver string is fixed. The description names SDL's current video driver, or "none"
    // before video is up.
    std::snprintf(id->szDescription, sizeof id->szDescription, "OpenGL display (%s)", video ? video : "none");
    return DD_OK;
}

HRESULT IDirectDraw7::EnumDisplayModes(uint32_t, DDSURFACEDESC2*, void* ctx, EnumModesCallback cb)
{
    if (!cb)
        return DDERR_INVALIDPARAMS;
    std::vector<D3DDisplayMode> modes;
    if (gFakeModes) {
        modes = *gFakeModes;
    } else {
        // The X server can report a mode of no size while another client changes the
        // screen; such a mode is skipped, and with none left the desktop's own size (or
        // 640 x 480) is offered, so that full screen still has a mode to take.
        std::vector<SDL_DisplayMode> found;
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0)
                found.push_back(m);
        }
        if (found.empty()) {
            SDL_DisplayMode m{};
            if (SDL_GetDesktopDisplayMode(0, &m) != 0 || m.w <= 0 || m.h <= 0) {
                m.w = 640;
                m.h = 480;
                m.format = SDL_PIXELFORMAT_RGB888;
            }
            found.push_back(m);
        }
        for (const SDL_DisplayMode& m : found) {
            int bytes = SDL_BYTESPERPIXEL(m.format);
            uint32_t bpp = bytes >= 3 ? 32 : uint32_t(bytes * 8);
            // Every size is offered as a 16-bit mode too: full-screen selection takes only those.
            for (uint32_t b : {bpp, 16u}) {
                D3DDisplayMode dm{uint32_t(m.w), uint32_t(m.h), b};
                bool seen = std::any_of(modes.begin(), modes.end(), [&](const D3DDisplayMode& o) {
                    return o.width == dm.width && o.height == dm.height && o.bpp == dm.bpp;
                });
                if (!seen)
                    modes.push_back(dm);
            }
        }
    }
    for (const D3DDisplayMode& m : modes) {
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
        d.dwWidth = m.width;
        d.dwHeight = m.height;
        d.ddpfPixelFormat = displayFormat(m.bpp);
        // The pitch here is width × bytes per pixel with no padding, unlike the padded pitch of
        // CreateSurface.
        d.lPitch = int(m.width * m.bpp / 8);
        if (cb(&d, ctx) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT IDirectDraw7::CreatePalette(uint32_t, const PALETTEENTRY* entries, IDirectDrawPalette** out, void*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    auto* p = new IDirectDrawPalette();
    // When entries are given, all 256 are copied, so the array must hold 256 entries.
    if (entries)
        p->SetEntries(0, 256, entries);
    *out = p;
    return DD_OK;
}

HRESULT IDirectDraw7::CreateClipper(uint32_t, IDirectDrawClipper** out, void*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new IDirectDrawClipper();
    return DD_OK;
}

HRESULT IDirectDraw7::QueryDirect3D(IDirect3D7** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new IDirect3D7();
    return DD_OK;
}
