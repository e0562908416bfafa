#pragma once
// An RGBA8 picture on the CPU: procedural textures, decoded downloads, screenshots.
// Row 0 is the top row.
#include "platform/core/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lap {

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color::clear());

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t* data() { return pixels_.data(); }
    const uint32_t* data() const { return pixels_.data(); }
    uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void set(int x, int y, uint32_t rgba8) { pixels_[static_cast<size_t>(y) * width_ + x] = rgba8; }
    void set(int x, int y, const Color& c) { set(x, y, c.rgba8()); }
    Color getColor(int x, int y) const;

    // Decodes PNG/JPEG bytes. Returns an empty image (and sets `error`) when the bytes are not a
    // picture, decode to a zero size, or the header states more than `maxPixels` pixels (checked
    // before decoding: a small file can describe a picture of gigabytes).
    static constexpr size_t kNoPixelLimit = static_cast<size_t>(-1);
    static Image Decode(const void* bytes, size_t size, std::string* error = nullptr, size_t maxPixels = kNoPixelLimit);
    // Writes a PNG; false with a message in `error` on failure.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    // The same PNG as bytes in memory; empty for an empty image.
    std::string EncodePng() const;

    uint64_t id() const { return id_; }
    void touch();  // marks the pixels changed so the renderer re-uploads

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    uint64_t id_ = 0;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace lap
