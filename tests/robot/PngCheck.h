#pragma once
// Reads back the PNG files the robot writes (8-bit RGB, stored deflate blocks), checking every length,
// checksum and CRC on the way, so tests can compare pixels.
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

// False with a reason when the file is not a PNG of that kind or is damaged.
bool ReadStoredPng(const std::vector<uint8_t>& file, PngImage& image, std::string& error);
