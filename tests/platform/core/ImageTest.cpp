// Pictures survive a PNG round trip pixel for pixel; bytes that are not a picture decode to nothing.
#include "platform/core/Image.h"

#include <gtest/gtest.h>

using namespace lap;

TEST(Image, PngBytesRoundTripEveryPixel) {
    Image img(5, 3, Color::Hex(0x35C2FF));
    // Four different bytes in the last column and row, so a channel or alpha lost in the round
    // trip shows up.
    img.set(4, 2, 0x80112233u);
    img.set(0, 0, Color::red());
    const std::string png = img.EncodePng();
    ASSERT_FALSE(png.empty());
    std::string error;
    const Image back = Image::Decode(png.data(), png.size(), &error);
    ASSERT_EQ(back.width(), 5) << error;
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.at(x, y), img.at(x, y)) << x << "," << y;
}

TEST(Image, NotAPictureDecodesEmptyWithAReason) {
    // The last case is a valid PNG cut to 20 bytes: signature, chunk length and type, and the
    // width, but no height.
    const std::string cases[] = {"", "hello", std::string(64, '\0'), Image(2, 2).EncodePng().substr(0, 20)};
    for (const std::string& bytes : cases) {
        std::string error;
        EXPECT_TRUE(Image::Decode(bytes.data(), bytes.size(), &error).empty());
        EXPECT_FALSE(error.empty());
    }
    // An image without pixels encodes to an empty string rather than to a PNG of size zero.
    EXPECT_TRUE(Image().EncodePng().empty());
}

TEST(Image, ChangedSinceGivesThePartToUploadAgain) {
    Image img(64, 32, PixelFormat::Coverage8);
    ASSERT_EQ(img.format(), PixelFormat::Coverage8);
    ASSERT_NE(img.coverage(), nullptr);
    EXPECT_EQ(img.data(), nullptr);
    const uint64_t fresh = img.id();
    EXPECT_TRUE(img.changedSince(fresh).empty());
    img.coverage()[5 * 64 + 3] = 200;
    img.touch(PixelRect{3, 5, 1, 1});
    const uint64_t one = img.id();
    img.touch(PixelRect{60, 20, 10, 4});  // clipped to the picture
    struct Case {
        const char* name;
        uint64_t uploaded;
        PixelRect expected;
    };
    const Case cases[] = {
        {"uploaded at the current id", img.id(), {}},
        {"uploaded before both changes", fresh, {3, 5, 61, 19}},
        {"uploaded between them", one, {3, 5, 61, 19}},  // a union: never less than what changed
        {"an id of another picture", Image(2, 2).id(), {0, 0, 64, 32}},
        {"never uploaded", 0, {0, 0, 64, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(img.changedSince(c.uploaded), c.expected);
    }
    // A new record forgets the old part: ids from before it get the whole picture.
    img.ForgetChanges();
    const uint64_t after = img.id();
    img.touch(PixelRect{10, 10, 2, 2});
    EXPECT_EQ(img.changedSince(after), (PixelRect{10, 10, 2, 2}));
    EXPECT_EQ(img.changedSince(one), (PixelRect{0, 0, 64, 32}));
    // A whole touch is the whole picture for everyone; an empty one changes nothing.
    img.touch();
    EXPECT_EQ(img.changedSince(after), (PixelRect{0, 0, 64, 32}));
    const uint64_t whole = img.id();
    img.touch(PixelRect{100, 100, 5, 5});
    EXPECT_EQ(img.id(), whole);
    // Coverage pictures round-trip through PNG as grey.
    const std::string png = img.EncodePng();
    const Image back = Image::Decode(png.data(), png.size());
    ASSERT_EQ(back.width(), 64);
    EXPECT_EQ(back.at(3, 5), 0xFFC8C8C8u);
}
