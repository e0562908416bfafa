/*
 * Holds pictures in memory, decodes and encodes them through stb, and tracks which pixels changed.
 * All images draw their ids from one atomic counter, so a larger id is a later state. Writing
 * pixels does not change the id; the writer calls touch afterwards, and a reader compares the id
 * it last saw through changedSince. Changes are kept as one rectangle that grows until a whole
 * touch or ForgetChanges starts a new record.
 */
#include "platform/core/Image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace lap {

namespace {
// Starts at 1, which leaves id 0 to default-constructed images.
std::atomic<uint64_t> gNextImageId{1};
}

// Negative sizes become 0. The initialisers depend on the declaration order in the class: width_
// and height_ are set before pixels_ is sized from them, and id_ before changesFrom_ copies it.
Image::Image(int width, int height, Color fill)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
      pixels_(static_cast<size_t>(width_) * height_, fill.rgba8()), id_(gNextImageId++), changesFrom_(id_) {}

Image::Image(int width, int height, PixelFormat format)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format), id_(gNextImageId++) {
    const size_t n = static_cast<size_t>(width_) * height_;
    // Only the vector that matches the format is filled; the other stays empty, so at() and set()
    // must not be used on a coverage picture.
    if (format_ == PixelFormat::Coverage8) coverage_.assign(n, 0);
    else pixels_.assign(n, 0);
    changesFrom_ = id_;
}

Color Image::getColor(int x, int y) const {
    const uint32_t p = at(x, y);
    return {(p & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, ((p >> 16) & 0xFF) / 255.0f, ((p >> 24) & 0xFF) / 255.0f};
}

void Image::touch() {
    id_ = gNextImageId++;
    // Moving changesFrom_ up to the new id makes every older id fall outside the record, so
    // changedSince answers with the whole picture.
    changesFrom_ = id_;
    changed_ = {};
}

void Image::touch(const PixelRect& r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
    // A rectangle wholly outside the picture changes nothing, not even the id, so no upload is
    // triggered.
    if (x1 <= x0 || y1 <= y0) return;
    id_ = gNextImageId++;
    if (changed_.empty()) {
        changed_ = {x0, y0, x1 - x0, y1 - y0};
        return;
    }
    // Grows to the box around both parts: (0, 0, 2, 2) and (4, 4, 2, 2) become (0, 0, 6, 6),
    // including pixels nobody touched. changesFrom_ stays, so ids since the record began still get
    // a partial answer.
    const int cx0 = std::min(changed_.x, x0), cy0 = std::min(changed_.y, y0);
    const int cx1 = std::max(changed_.x + changed_.width, x1), cy1 = std::max(changed_.y + changed_.height, y1);
    changed_ = {cx0, cy0, cx1 - cx0, cy1 - cy0};
}

PixelRect Image::changedSince(uint64_t id) const {
    if (id == id_) return {};
    // Ids between changesFrom_ and id_ all get the same union, which may be more than changed
    // since that id but never less than what was reported.
    if (id < changesFrom_ || id > id_) return {0, 0, width_, height_};
    return changed_;
}

void Image::ForgetChanges() {
    changesFrom_ = id_;
    changed_ = {};
}

Image Image::Decode(const void* bytes, size_t size, std::string* error, size_t maxPixels) {
    // stb takes the length as an int, hence the upper bound on size.
    if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF) {
        if (error) *error = "no picture data";
        return {};
    }
    int w = 0, h = 0, comp = 0;
    if (maxPixels != kNoPixelLimit) {
        uint64_t hw = 0, hh = 0;
        const auto* b = static_cast<const unsigned char*>(bytes);
        static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // Eight signature bytes, then the chunk's length and type at 4 bytes each, put the width
        // at offset 16 and the height at 20; 24 bytes are needed to read both.
        if (size >= 24 && std::memcmp(b, kPng, 8) == 0) {
            // The size stands in the header chunk; read here because the decoder's own header
            // reader refuses some sizes without saying which.
            const auto be32 = [b](size_t at) {
                return (uint64_t{b[at]} << 24) | (uint64_t{b[at + 1]} << 16) | (uint64_t{b[at + 2]} << 8) | b[at + 3];
            };
            hw = be32(16);
            hh = be32(20);
        } else if (stbi_info_from_memory(b, static_cast<int>(size), &w, &h, &comp) != 0) {
            hw = static_cast<uint64_t>(w);
            hh = static_cast<uint64_t>(h);
        }
        // Both sides come from at most 32 bits, so the 64-bit product cannot wrap. If no header
        // could be read, both are 0 and the decoder below reports the error.
        if (hw * hh > maxPixels) {
            if (error) *error = "picture of " + std::to_string(hw) + "x" + std::to_string(hh) + " pixels is larger than " +
                                std::to_string(maxPixels) + " pixels";
            return {};
        }
    }
    // The last argument asks for four channels whatever the file holds; comp receives the file's
    // own count and is not used afterwards.
    unsigned char* px = stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &comp, 4);
    if (px == nullptr || w <= 0 || h <= 0) {
        if (error) *error = px == nullptr ? std::string("not a picture: ") + stbi_failure_reason() : "picture has zero size";
        if (px) stbi_image_free(px);
        return {};
    }
    Image img(w, h);
    std::memcpy(img.data(), px, static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
    return img;
}

bool Image::WritePng(const std::string& path, std::string* error) const {
    if (empty()) {
        if (error) *error = "empty image";
        return false;
    }
    // Rows are stored without padding, so the stride is width times bytes per pixel. Coverage is
    // written as a one-channel grey PNG.
    const int comp = format_ == PixelFormat::Coverage8 ? 1 : 4;
    const void* px = comp == 1 ? static_cast<const void*>(coverage_.data()) : static_cast<const void*>(pixels_.data());
    if (stbi_write_png(path.c_str(), width_, height_, comp, px, width_ * comp) == 0) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string Image::EncodePng() const {
    std::string out;
    if (empty()) return out;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    const int comp = format_ == PixelFormat::Coverage8 ? 1 : 4;
    const void* px = comp == 1 ? static_cast<const void*>(coverage_.data()) : static_cast<const void*>(pixels_.data());
    // A failed encode returns the same empty string as an empty image.
    if (stbi_write_png_to_func(append, &out, width_, height_, comp, px, width_ * comp) == 0) out.clear();
    return out;
}

}  // namespace lap
