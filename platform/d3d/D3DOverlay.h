#pragma once
// What the tool-window layer (platform/ui) draws over the device's pictures.

#include <cstdint>
#include <vector>

struct SDL_Window;

// Drawn over each presented picture, after the back buffer reaches the window and
// before the swap (the tool-window layer). It finds the window's framebuffer bound
// and may change any GL state: the state is restored after it. Null: none.
using D3DPresentOverlay = void (*)(SDL_Window* window);
void D3DSetPresentOverlay(D3DPresentOverlay overlay);
// Shows the last presented picture again with the overlay, so a modal loop keeps the
// window drawn while no game frame runs. False when nothing was presented yet.
bool D3DPresentAgain();

// While set, a present for which `due` says a picture is wanted also reads the window as
// shown (the picture with what the overlay drew over it), so a snapshot can show what the
// user sees. Null: none is read.
void D3DKeepWindowPictures(bool (*due)());
// The window's pixels at the last present, when that present kept them: 0x00RRGGBB, top row
// first. False when it did not.
bool D3DLastWindowPicture(std::vector<uint32_t>& rgb, int& width, int& height);
