#pragma once
// Screenshot: reads back the last frame and writes it as a PNG (the launcher's
// `--screenshot FILE`, and picture tests). The frame is re-rendered without presenting and read
// before any swap, so what is saved is what was on screen, the right way up (row 0 on top).
// Main thread only.
#include "platform/core/Image.h"

#include <string>

namespace lap {

class RenderSystem;

class Screenshot {
public:
    // The current picture into `out`. False with a message when there are no pixels (headless).
    static bool Capture(RenderSystem& render, Image& out, std::string* error = nullptr);
    // Capture + PNG. False with a message (no pixels, unwritable path); nothing is left half-written
    // under `path` (the PNG is written next to it and renamed).
    static bool WritePng(RenderSystem& render, const std::string& path, std::string* error = nullptr);
    // Reverses the row order of `rows` rows of `rowBytes` bytes in place (GL reads bottom-up).
    static void FlipRows(void* pixels, int rowBytes, int rows);
};

}  // namespace lap
