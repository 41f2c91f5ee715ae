/*
 * Computes a CRC-32 bit by bit and uses it to check or write the little-endian seal in the first
 * four bytes of a configuration image.
 */
#include "sim_crc32.h"

std::uint32_t sim_crc32(char const* data, int length)
{
    if (length <= 0)
        return 0;
    std::uint32_t reg = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        // The cast stops a signed char from sign-extending: 0x80 must enter as 0x80, not
        // 0xFFFFFF80.
        reg ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

static std::uint32_t read_le32(QByteArray const& bytes, int at)
{
    // Bytes 01 02 03 04 read as 0x04030201; the caller guarantees four bytes from at.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]))
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 16
           | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

bool sim_image_seal_ok(QByteArray const& image)
{
    if (image.size() != config_image_size)
        return false;
    return read_le32(image, 0) == sim_crc32(image.constData() + 4, config_image_size - 4);
}

void sim_image_seal(QByteArray& image)
{
    // A short image is zero-padded first, since the CRC reads all 4092 bytes behind the seal.
    if (image.size() < config_image_size)
        image.append(QByteArray(config_image_size - image.size(), '\0'));
    const std::uint32_t crc = sim_crc32(image.constData() + 4, config_image_size - 4);
    for (int i = 0; i < 4; ++i)
        image[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
}
