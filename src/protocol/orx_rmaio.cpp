#include "protocol/orx_rmaio.h"

#include <QDebug>

#include <cstdio>
#include <cstring>

namespace NS_ORX {
namespace NS_RMA {

namespace {

constexpr std::size_t head_size = 4;
constexpr std::size_t body_head_size = 2;
constexpr std::size_t word_size = 4;

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFFu);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFFu);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFFu);
    p[2] = static_cast<uint8_t>((v >> 16) & 0xFFu);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint16_t get16(uint8_t const* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(uint8_t const* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t body_head(uint8_t cmd, uint16_t addr, uint8_t count)
{
    return static_cast<uint16_t>(((addr & 0x7FFu) << 5) | (((count - 1u) & 0x7u) << 2) | (cmd & 0x3u));
}

struct body_fields_t
{
    unsigned cmd;
    unsigned count;
    unsigned addr;
};

body_fields_t split_body_head(uint16_t h)
{
    return {h & 0x3u, ((h >> 2) & 0x7u) + 1u, (h >> 5) & 0x7FFu};
}

// A format error is reported with the C library's print so that it lands on
// standard output next to whatever else the firmware tools print there.
// Flushed at once: when stdout is a pipe the line would otherwise sit in the
// buffer long after the datagram that caused it.
void print_format_error(char const* format, int value)
{
    std::printf(format, value);
    std::fflush(stdout);
}

void print_bytes(uint8_t const* data, std::size_t len)
{
    for (std::size_t i = 0; i < len; ++i)
        std::printf("%02X%s", data[i], (i + 1) % 16 == 0 || i + 1 == len ? "\n" : " ");
}

void print_head(uint8_t const* data)
{
    uint16_t const h = get16(data);
    std::printf("version %u, type %u, encrypt %u, atomic_wait_time %u, direct_write %u, bit15 %u, cnt %u\n", h & 0xFu,
                (h >> 4) & 0xFu, (h >> 8) & 0x7u, (h >> 11) & 0x7u, (h >> 14) & 0x1u, (h >> 15) & 0x1u,
                static_cast<unsigned>(get16(data + 2)));
}

} // namespace

// ---- RMAIO_Pc2Orx ----

void RMAIO_Pc2Orx::generate_head(uint8_t version, uint8_t type, uint8_t encrypt, uint8_t atomic_wait_time,
                                 uint8_t direct_write, uint8_t no_response, uint16_t cnt)
{
    uint16_t const h = static_cast<uint16_t>((version & 0xFu) | ((type & 0xFu) << 4) | ((encrypt & 0x7u) << 8)
                                             | ((atomic_wait_time & 0x7u) << 11) | ((direct_write & 0x1u) << 14)
                                             | ((no_response & 0x1u) << 15));
    put16(send_data, h);
    put16(send_data + 2, cnt);
    send_len = head_size;
    cursor = 0;
}

bool RMAIO_Pc2Orx::add_body(uint8_t cmd, uint16_t addr, uint32_t const* words, uint8_t count)
{
    if (count < 1 || count > max_body_registers) {
        qDebug() << "rmaio body refused, register count" << count;
        return false;
    }
    if (static_cast<std::size_t>(addr) + count > register_count) {
        qDebug() << "rmaio body refused, registers" << addr << "to" << addr + count - 1;
        return false;
    }
    std::size_t const words_len = cmd == 0 ? 0 : word_size * count;
    if (send_len < head_size || send_len + body_head_size + words_len > packet_capacity) {
        qDebug() << "rmaio body refused, packet length" << send_len;
        return false;
    }
    if (cmd != 0 && words == nullptr) {
        qDebug() << "rmaio body refused, no words";
        return false;
    }
    put16(send_data + send_len, body_head(cmd, addr, count));
    std::size_t pos = send_len + body_head_size;
    for (uint8_t k = 0; cmd != 0 && k < count; ++k, pos += word_size)
        put32(send_data + pos, words[k]);
    send_len = static_cast<uint16_t>(pos);
    return true;
}

bool RMAIO_Pc2Orx::add_read(uint16_t addr, uint8_t count)
{
    return add_body(0, addr, nullptr, count);
}

bool RMAIO_Pc2Orx::add_write_only(uint16_t addr, uint32_t const* words, uint8_t count)
{
    return add_body(1, addr, words, count);
}

bool RMAIO_Pc2Orx::add_write_feedback(uint16_t addr, uint32_t const* words, uint8_t count)
{
    return add_body(2, addr, words, count);
}

void RMAIO_Pc2Orx::print()
{
    std::size_t const len = send_len < packet_capacity ? send_len : packet_capacity;
    std::printf("RMAIO_Pc2Orx, %u bytes\n", static_cast<unsigned>(len));
    print_bytes(send_data, len);
    if (len < head_size) {
        std::fflush(stdout);
        return;
    }
    print_head(send_data);
    cursor = head_size;
    while (cursor + body_head_size <= len) {
        body_fields_t const b = split_body_head(get16(send_data + cursor));
        cursor = static_cast<uint16_t>(cursor + body_head_size);
        std::printf("body cmd %u, addr %u, count %u\n", b.cmd, b.addr, b.count);
        if (b.cmd == 0)
            continue;
        for (unsigned k = 0; k < b.count && cursor + word_size <= len; ++k) {
            uint32_t const w = get32(send_data + cursor);
            std::printf("  reg %u = 0x%08X\n", b.addr + k, static_cast<unsigned>(w));
            cursor = static_cast<uint16_t>(cursor + word_size);
        }
    }
    std::fflush(stdout);
}

// ---- RMAIO_Orx2Pc ----

uint16_t RMAIO_Orx2Pc::get_read_body_head(uint16_t addr, uint8_t count)
{
    return body_head(0, addr, count);
}

uint16_t RMAIO_Orx2Pc::get_write_feedback_body_head(uint16_t addr)
{
    return body_head(2, addr, 1);
}

bool RMAIO_Orx2Pc::parse(uint16_t len)
{
    // Every datagram starts from a clean image, so a register the reply did
    // not carry reads 0 rather than a value of an earlier datagram, and is
    // not marked as carried.
    std::memset(regs, 0, sizeof regs);
    stored.reset();
    recv_len = len;
    cursor = 0;

    // A datagram longer than the buffer was never fully copied in; refusing it
    // here keeps every read below inside `recv_data`.
    if (len < head_size || len > packet_capacity) {
        print_format_error("Head error, %d\n", len);
        return false;
    }
    uint16_t const head = get16(recv_data);
    if ((head & 0xFu) != 0) {
        print_format_error("version error, %d\n", head & 0xF);
        return false;
    }
    if (((head >> 4) & 0xFu) != 0) {
        print_format_error("type error, %d\n", (head >> 4) & 0xF);
        return false;
    }
    if (((head >> 8) & 0x7u) != 0) {
        print_format_error("encrypt error, %d\n", (head >> 8) & 0x7);
        return false;
    }
    if ((head & 0x8000u) != 0) {
        std::printf("atomic_warning!\n");
        std::fflush(stdout);
    }

    // First walk the bodies without storing anything. A read body whose words
    // run past the datagram or past the last register means the datagram is
    // not what the actuator sent; nothing of it is trusted. A single byte left
    // over after whole bodies is only trailing junk: the bodies before it
    // stand, but the parse has stopped on it. A write acknowledgement whose
    // status word is cut short carries no register value: it alone is
    // dropped, and the read bodies before it stand.
    std::size_t end = len;
    bool trailing_byte = false;
    for (std::size_t pos = head_size; pos < len;) {
        if (len - pos == 1) {
            end = pos;
            trailing_byte = true;
            break;
        }
        body_fields_t const b = split_body_head(get16(recv_data + pos));
        std::size_t const words = b.cmd == 0 ? b.count : 1;
        if (b.cmd != 0 && pos + body_head_size + word_size > len) {
            qDebug() << "rmaio write acknowledgement cut short at byte" << pos << "of" << len;
            end = pos;
            break;
        }
        pos += body_head_size;
        if (pos + word_size * words > len || (b.cmd == 0 && b.addr + b.count > register_count)) {
            print_format_error("Body error, %d\n", len);
            return false;
        }
        pos += word_size * words;
    }

    cursor = head_size;
    while (cursor < end) {
        body_fields_t const b = split_body_head(get16(recv_data + cursor));
        cursor = static_cast<uint16_t>(cursor + body_head_size);
        if (b.cmd != 0) {
            // Write acknowledgement: its status word says nothing about values.
            cursor = static_cast<uint16_t>(cursor + word_size);
            continue;
        }
        for (unsigned k = 0; k < b.count; ++k) {
            regs[b.addr + k] = get32(recv_data + cursor + word_size * k);
            stored.set(b.addr + k);
        }
        cursor = static_cast<uint16_t>(cursor + word_size * b.count);
    }
    if (trailing_byte) {
        print_format_error("Body error, %d\n", len);
        return false;
    }
    return true;
}

void RMAIO_Orx2Pc::print()
{
    std::size_t const len = recv_len < packet_capacity ? recv_len : packet_capacity;
    std::printf("RMAIO_Orx2Pc, %u bytes\n", static_cast<unsigned>(len));
    print_bytes(recv_data, len);
    if (len < head_size) {
        std::fflush(stdout);
        return;
    }
    print_head(recv_data);
    std::size_t pos = head_size;
    while (pos + body_head_size <= len) {
        body_fields_t const b = split_body_head(get16(recv_data + pos));
        pos += body_head_size;
        std::printf("body cmd %u, addr %u, count %u\n", b.cmd, b.addr, b.count);
        if (b.cmd == 0) {
            for (unsigned k = 0; k < b.count && pos + word_size <= len; ++k, pos += word_size)
                std::printf("  reg %u = 0x%08X\n", b.addr + k, static_cast<unsigned>(get32(recv_data + pos)));
            continue;
        }
        if (pos + word_size > len)
            break;
        uint32_t const status = get32(recv_data + pos);
        pos += word_size;
        for (unsigned k = 0; k < b.count; ++k) {
            unsigned const s = (status >> (4 * k)) & 0xFu;
            char const* text = s == 0 ? "SUCCESS" : s == 0xF ? "PC NOT WRITE" : "ERROR";
            std::printf("  reg %u: %s\n", b.addr + k, text);
        }
    }
    std::fflush(stdout);
}

} // namespace NS_RMA
} // namespace NS_ORX
