/*
 * Gives each Texture an id from one atomic counter that starts at 1, and builds textures around an
 * image that is either shared or copied.
 */
#include "platform/render/Texture.h"

#include <atomic>

namespace lap {

namespace {
uint64_t nextTextureId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}
}  // namespace

Texture::Texture() : id_(nextTextureId()) {}

Texture::Texture(ImagePtr img, std::string n) : name(std::move(n)), image(std::move(img)), id_(nextTextureId()) {}

std::shared_ptr<Texture> Texture::FromImage(const Image& img, std::string n) {
    return std::make_shared<Texture>(std::make_shared<Image>(img), std::move(n));
}

}  // namespace lap
