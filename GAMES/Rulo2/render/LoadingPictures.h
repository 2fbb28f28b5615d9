#pragma once
// The loading screen as the render engine draws it: a picture of the program's
// resources centred across the screen at a height in percent, and the progress
// bar (picture 599) below it, on black.

// Loads the picture (0: none) and the bar picture.
void LoadLoadingPictures(int picture);
void ReleaseLoadingPictures();
// Notes the loading screen's pictures that are missing or unreadable as resource problems: they
// are loaded only when a world loads, after the start has named what it lacks.
void CheckLoadingPictures();
// Draws the screen with the bar filled to `fraction` (0..1) and presents it.
void DrawLoadingPictures(int picture, int placement, float fraction);
// Shows the back surface: copied into the window, or flipped in full screen.
void PresentLoadingFrame();
