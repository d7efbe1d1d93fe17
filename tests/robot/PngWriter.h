#pragma once
// A minimal PNG encoder: 8-bit RGB, no filtering, deflate "stored" blocks. Enough for screenshots that a
// person looks at; files are larger than those of a real compressor.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Pixels are 0x00RRGGBB, rows top to bottom, width * height of them.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint32_t>& pixels);
// The CRC-32 of PNG chunks (and zip): polynomial 0xEDB88320, initial and final inversion.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// The Adler-32 checksum that ends a zlib stream.
uint32_t Adler32(const uint8_t* data, size_t size);
bool WritePngFile(const std::wstring& path, int width, int height, const std::vector<uint32_t>& pixels);
