// The pictures start-up turns into interface bitmaps and textures. Reading and
// decoding them needs no drawing device, so a worker does it while the window and
// the GL driver are made; the device set-up then takes them as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class imgImage;

// Starts the worker on the start-up's "BITMAP" and "IMAGES" resources. The worker
// only reads files and decodes: a picture whose decoding would open a library
// (TIFF) or that is missing is left to the caller.
void StartStartupImages();

// A picture the worker read: true with the image and the decoder's result (1 when
// it could read the picture), each picture handed out once. False when the caller
// reads the resource itself. Waits for the worker.
bool TakeStartupImage(std::string_view type, uint16_t id, std::unique_ptr<imgImage>& image, int& decoded);

// Waits for the worker and drops what was not taken; returns how many pictures
// the worker read that nobody took.
int EndStartupImages();
