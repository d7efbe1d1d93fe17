/*
 * Tests the encoder by its checksums and by reading its output back with ReadStoredPng, then tests
 * that bad sizes are refused and that damaged files are noticed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PngCheck.h"
#include "PngWriter.h"

TEST(PngWriter, ChecksumsMatchTheirStandardCheckValues) {
  const char* text = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
  const char* word = "Wikipedia";
  EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(word), 9), 0x11E60398u);
}

// Sizes on both sides of one stored block (65535 bytes of rows), so the split between blocks is read back too.
TEST(PngWriter, ImagesReadBackPixelForPixel) {
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {21845, 1}, {200, 120}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // The multiplier spreads the values over all three colours. The mask clears the top byte,
    // which a PNG of this kind does not carry, so the comparison can be exact.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const std::vector<uint8_t> png = EncodePng(width, height, pixels);
    PngImage image;
    std::string error;
    ASSERT_TRUE(ReadStoredPng(png, image, error)) << width << "x" << height << ": " << error;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.pixels, pixels) << width << "x" << height;
  }
}

TEST(PngWriter, RefusesPixelsThatDoNotMatchTheSize) {
  EXPECT_TRUE(EncodePng(2, 2, std::vector<uint32_t>(3)).empty());
  EXPECT_TRUE(EncodePng(0, 5, {}).empty());
  EXPECT_TRUE(EncodePng(-1, -1, std::vector<uint32_t>(1)).empty());
}

TEST(PngWriter, DamageIsFound) {
  const std::vector<uint8_t> png = EncodePng(4, 4, std::vector<uint32_t>(16, 0x123456));
  PngImage image;
  std::string error;
  std::vector<uint8_t> flipped = png;
  // The IDAT data starts at 8 + 25 + 8 = 41. The chunk's CRC is tested before the stream is
  // unpacked, so that is the error expected.
  flipped[60] ^= 1;  // inside the IDAT data
  EXPECT_FALSE(ReadStoredPng(flipped, image, error));
  EXPECT_NE(error.find("CRC"), std::string::npos) << error;
  // IEND takes 12 bytes, so this cut leaves 7 of them.
  const std::vector<uint8_t> cut(png.begin(), png.end() - 5);
  EXPECT_FALSE(ReadStoredPng(cut, image, error));
}
