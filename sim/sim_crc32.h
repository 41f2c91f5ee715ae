#pragma once

#include <QByteArray>
#include <cstdint>

// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, init and final complement), the
// seal of the 4096-byte configuration image: word 0 holds the CRC of bytes 4..4095.
std::uint32_t sim_crc32(char const* data, int length);

constexpr int config_image_size = 4096;

// True when the image is exactly 4096 bytes and its first word matches the CRC
// of the rest.
bool sim_image_seal_ok(QByteArray const& image);

// Writes the seal of bytes 4..4095 into bytes 0..3 (little-endian).
void sim_image_seal(QByteArray& image);
