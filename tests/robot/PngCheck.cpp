/*
 * Walks a PNG chunk by chunk, gathers the IDAT data into one zlib stream, unpacks that and turns
 * its rows into pixels. Checks run from the outside in: chunk lengths and CRCs first, then the
 * zlib header, block lengths and Adler-32, then the size and the row filters. The first check that
 * fails sets the error and ends the read, and the image may by then hold a width and height
 * already.
 */
#include "PngCheck.h"

#include <cstring>

#include "PngWriter.h"

namespace {

uint32_t BigEndian32(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// Undoes a zlib stream made of stored blocks only.
bool InflateStored(const std::vector<uint8_t>& stream, std::vector<uint8_t>& raw, std::string& error) {
  // Six bytes are the two of the header and the four of the checksum, so the smallest stream
  // passes this test and fails later for want of a block.
  if (stream.size() < 6 || (stream[0] & 0x0F) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0) {
    error = "bad zlib header";
    return false;
  }
  size_t at = 2;
  for (bool last = false; !last;) {
    if (at + 5 > stream.size()) {
      error = "stream ends inside a block header";
      return false;
    }
    last = stream[at] & 1;
    if ((stream[at] >> 1) & 3) {
      error = "not a stored block";
      return false;
    }
    // Both numbers are little-endian, unlike the rest of the format: bytes 39 02 give 0x0239, or
    // 569.
    const unsigned length = stream[at + 1] | (stream[at + 2] << 8);
    const unsigned check = stream[at + 3] | (stream[at + 4] << 8);
    if ((length ^ 0xFFFF) != check) {
      error = "block length and its complement disagree";
      return false;
    }
    at += 5;
    if (at + length > stream.size()) {
      error = "block runs past the stream";
      return false;
    }
    raw.insert(raw.end(), stream.begin() + at, stream.begin() + at + length);
    at += length;
  }
  // The checksum must be exactly what is left. The size is tested first, so the four bytes are
  // there when they are read.
  if (at + 4 != stream.size() || BigEndian32(&stream[at]) != Adler32(raw.data(), raw.size())) {
    error = "Adler-32 wrong or missing";
    return false;
  }
  return true;
}

}  // namespace

bool ReadStoredPng(const std::vector<uint8_t>& file, PngImage& image, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    error = "no PNG signature";
    return false;
  }
  std::vector<uint8_t> stream;
  bool header = false, end = false;
  for (size_t at = 8; !end;) {
    if (at + 12 > file.size()) {
      error = "file ends inside a chunk";
      return false;
    }
    const uint32_t length = BigEndian32(&file[at]);
    // The test above ensures that this subtraction cannot wrap; adding a huge length to the
    // position could.
    if (length > file.size() - at - 12) {
      error = "chunk runs past the file";
      return false;
    }
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* data = &file[at + 8];
    if (Crc32(&file[at + 4], length + 4) != BigEndian32(data + length)) {
      error = "CRC of chunk " + type + " wrong";
      return false;
    }
    if (type == "IHDR") {
      // The length is compared first, so data[12] lies inside the chunk.
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) {
        error = "not an 8-bit RGB image";
        return false;
      }
      image.width = static_cast<int>(BigEndian32(data));
      image.height = static_cast<int>(BigEndian32(data + 4));
      header = true;
    } else if (type == "IDAT") {
      stream.insert(stream.end(), data, data + length);
    } else if (type == "IEND") {
      end = true;
      if (at + 12 + length != file.size()) {
        error = "bytes after IEND";
        return false;
      }
    }
    at += 12 + length;
  }
  std::vector<uint8_t> raw;
  if (!header || !InflateStored(stream, raw, error)) {
    if (!header) error = "no IHDR";
    return false;
  }
  // One filter byte, then three per pixel: a 3x2 image has rows of 10 bytes and 20 in all.
  const size_t row = 1 + static_cast<size_t>(image.width) * 3;
  if (image.width <= 0 || image.height <= 0 || raw.size() != row * image.height) {
    error = "pixel data does not match the size";
    return false;
  }
  image.pixels.clear();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* line = &raw[y * row];
    if (line[0] != 0) {
      error = "row filter other than None";
      return false;
    }
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back((uint32_t(line[1 + 3 * x]) << 16) | (uint32_t(line[2 + 3 * x]) << 8) | line[3 + 3 * x]);
  }
  return true;
}
