#pragma once
// A picture on the CPU: RGBA8 for procedural textures, decoded downloads and screenshots, or
// one byte of coverage per pixel for masks such as the UI's glyph atlas (drawn as premultiplied
// white times coverage, a quarter of the memory). Row 0 is the top row.
//
// id() changes whenever the pixels change (touch), so a renderer knows to upload again;
// changedSince() tells it which part changed, so a picture that gains a few pixels at a time
// (the glyph atlas) is not uploaded whole each time.
// A value: any thread, one thread at a time per Image.
#include "platform/core/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lap {

enum class PixelFormat : uint8_t {
    Rgba8,      // 4 bytes a pixel, r in the lowest byte (Color::rgba8())
    Coverage8,  // 1 byte a pixel: 0 clear .. 255 covered
};

// Whole pixels, top-left origin.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const PixelRect&) const = default;
};

class Image {
public:
    Image() = default;
    Image(int width, int height, Color fill = Color::clear());
    // A coverage picture, all 0.
    Image(int width, int height, PixelFormat format);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    PixelFormat format() const { return format_; }
    // RGBA8 pixels (null for a coverage picture).
    uint32_t* data() { return pixels_.data(); }
    const uint32_t* data() const { return pixels_.data(); }
    uint32_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void set(int x, int y, uint32_t rgba8) { pixels_[static_cast<size_t>(y) * width_ + x] = rgba8; }
    void set(int x, int y, const Color& c) { set(x, y, c.rgba8()); }
    Color getColor(int x, int y) const;
    // Coverage8 pixels, one byte each, rows of width() bytes (null for an RGBA8 picture).
    uint8_t* coverage() { return coverage_.data(); }
    const uint8_t* coverage() const { return coverage_.data(); }
    uint8_t coverageAt(int x, int y) const { return coverage_[static_cast<size_t>(y) * width_ + x]; }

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
    void touch();                           // marks all pixels changed so the renderer re-uploads
    void touch(const PixelRect& changed);   // marks only `changed` (clipped to the picture)
    // The part that may differ from the picture as it was when id() was `id` (one of this
    // picture's own ids): empty when `id` is the current id, the whole picture when the changes
    // since then are not known (an id from before the last whole touch or ForgetChanges).
    PixelRect changedSince(uint64_t id) const;
    // Starts a new record of changed parts (the old one is a union that only grows). A reader
    // holding an id from before gets the whole picture from changedSince.
    void ForgetChanges();

private:
    int width_ = 0, height_ = 0;
    PixelFormat format_ = PixelFormat::Rgba8;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> coverage_;
    uint64_t id_ = 0;
    uint64_t changesFrom_ = 0;  // changed_ covers every change after the picture had this id
    PixelRect changed_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace lap
