/*
 * Saves the current picture by having the RenderSystem re-render and read back its frame, then
 * encoding that as PNG. WritePng() goes through Capture(), writes to a temporary name and renames
 * it, passing the first failure's reason up in the error text. FlipRows() stands apart: it turns a
 * bottom-up pixel buffer over in place for the backend's read-back.
 */
#include "platform/render/Screenshot.h"

#include "platform/render/RenderSystem.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace lap {

bool Screenshot::Capture(RenderSystem& render, Image& out, std::string* error) {
    return render.CaptureFrame(out, error);
}

bool Screenshot::WritePng(RenderSystem& render, const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no screenshot file name given";
        return false;
    }
    Image img;
    std::string why;
    if (!Capture(render, img, &why)) {
        if (error) *error = "no screenshot: " + why;
        return false;
    }
    // Write beside the target and rename, so a failed write never leaves a broken file there.
    const std::string tmp = path + ".part";
    if (!img.WritePng(tmp, &why)) {
        // The error_code overload keeps a failed clean-up from throwing, and why still holds the
        // reason of the failed write.
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        if (error) *error = "cannot write the screenshot to " + path + " (" + why + ")";
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        if (error) *error = "cannot write the screenshot to " + path + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

void Screenshot::FlipRows(void* pixels, int rowBytes, int rows) {
    if (pixels == nullptr || rowBytes <= 0 || rows <= 1) return;
    auto* p = static_cast<unsigned char*>(pixels);
    // A row-sized stack buffer for typical widths; larger rows swap in chunks.
    unsigned char tmp[4096];
    // The two rows walk towards each other and stop when they meet, so the middle row of an odd
    // count stays put. A row of 5120 bytes is swapped in pieces of 4096 and 1024.
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = p + static_cast<size_t>(top) * rowBytes;
        unsigned char* b = p + static_cast<size_t>(bottom) * rowBytes;
        for (int off = 0; off < rowBytes; off += static_cast<int>(sizeof tmp)) {
            const size_t n = std::min(sizeof tmp, static_cast<size_t>(rowBytes - off));
            std::memcpy(tmp, a + off, n);
            std::memcpy(a + off, b + off, n);
            std::memcpy(b + off, tmp, n);
        }
    }
}

}  // namespace lap
