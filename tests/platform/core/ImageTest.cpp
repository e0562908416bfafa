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
