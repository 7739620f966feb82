// The carried firmware image: the modem's flash content from address 0, its length and version.
#pragma once

#include "platform/win_types.h"

// kFirmwareSize bytes of image, then 0xFF up to the next multiple of 512, so that the last
// 512-byte block can be read whole.
extern const BYTE kFirmwareImage[];
// The image length without the 0xFF fill.
extern const DWORD kFirmwareSize;
// The version text of the carried image, at most 15 characters.
extern const char kFirmwareVersion[];

constexpr DWORD kFirmwareBlockSize = 512;

// Number of full 512-byte blocks of an image of `size` bytes (a last partial block not counted).
constexpr DWORD ImageFullBlocks(DWORD size) {
  return size / kFirmwareBlockSize;
}
// The stored length of an image: the image with its 0xFF fill.
constexpr DWORD ImageStoredSize(DWORD size) {
  return (size + kFirmwareBlockSize - 1) / kFirmwareBlockSize * kFirmwareBlockSize;
}
// The download shows its progress as block / (full blocks / 100); for an image of fewer than
// 100 full blocks that divisor is kept at 1.
constexpr DWORD ImageProgressDivisor(DWORD size) {
  return ImageFullBlocks(size) / 100 == 0 ? 1 : ImageFullBlocks(size) / 100;
}

// The same for the carried image.
inline DWORD FirmwareFullBlocks() {
  return ImageFullBlocks(kFirmwareSize);
}
inline DWORD FirmwareStoredSize() {
  return ImageStoredSize(kFirmwareSize);
}
inline DWORD FirmwareProgressDivisor() {
  return ImageProgressDivisor(kFirmwareSize);
}
