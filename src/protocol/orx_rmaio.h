#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

// Register-IO packets of third-generation actuators.
//
// A packet is a 4-byte head (head word, then a 16-bit counter) followed by
// bodies packed back to back. Every multi-byte field is little-endian. A body
// starts with a 16-bit body head: bits 0-1 command (0 read, 1 write without
// feedback, 2 write with feedback), bits 2-4 register count minus one, bits
// 5-15 first register. Reads carry no words in a request and `count` words in
// the reply; writes carry `count` words in the request and one status word
// (4 bits per register) in the reply.
namespace NS_ORX {
namespace NS_RMA {

// The register map: first register of each run.
namespace RMA_Addr {

inline constexpr uint16_t reg_ctrl_mode = 1024;       // integer
inline constexpr uint16_t reg_ctrl_word = 1025;       // integer
inline constexpr uint16_t reg_position_target = 1034; // float, rad
inline constexpr uint16_t reg_velocity_target = 1035; // float, rad/s
inline constexpr uint16_t reg_current_target = 1036;  // float, A
inline constexpr uint16_t reg_torque_target = 1037;   // float, N*m
inline constexpr uint16_t reg_velocity_ff = 1038;     // float, rad/s
inline constexpr uint16_t reg_current_ff = 1039;      // float, A
inline constexpr uint16_t reg_torque_ff = 1040;       // float, N*m
// Measured position, velocity, current, torque (rad, rad/s, A, N*m).
inline constexpr uint16_t reg_position = 1049;
inline constexpr uint8_t reg_position_count = 4;
// Immediate gains: position kp, velocity kp, velocity ki, PD kp, PD kd.
inline constexpr uint16_t reg_pidPD_imm = 1061;
inline constexpr uint8_t reg_pidPD_imm_count = 5;
// The eight error words.
inline constexpr uint16_t reg_error = 1074;
inline constexpr uint8_t reg_error_count = 8;
// MOS temperature, winding temperature (degrees Celsius), bus voltage (V).
inline constexpr uint16_t reg_mos_temperature = 1082;
inline constexpr uint8_t reg_mos_temperature_count = 3;

// Word indices of the configuration image holding the NTC segment
// coefficients of the power stage and of the motor winding.
namespace actuator_sensor_params {
inline constexpr uint32_t mos_ntc_param[15] = {101, 102, 103, 104, 105, 106, 107, 108,
                                               109, 110, 111, 112, 113, 114, 115};
inline constexpr uint32_t coil_ntc_param[15] = {81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95};
} // namespace actuator_sensor_params

} // namespace RMA_Addr

inline constexpr std::size_t packet_capacity = 1400;
inline constexpr std::size_t register_count = 2048;
inline constexpr uint8_t max_body_registers = 8;

// Request builder. A plain record kept on the stack of the call that sends;
// the packet is the first `send_len` bytes of `send_data`.
struct RMAIO_Pc2Orx
{
    uint8_t send_data[packet_capacity] = {};
    uint16_t cursor = 0;
    uint16_t send_len = 0;

    // Starts a packet: head word into bytes 0-1, `cnt` into bytes 2-3.
    // Each argument is cut to its field width (4, 4, 3, 3, 1, 1 bits).
    void generate_head(uint8_t version, uint8_t type, uint8_t encrypt, uint8_t atomic_wait_time, uint8_t direct_write,
                       uint8_t no_response, uint16_t cnt);

    // Append one body. A body that would not fit the packet, a count outside
    // 1..8 or a run past register 2047 is refused (debug line, packet left as
    // it was, false): the actuator would otherwise receive a body head that
    // disagrees with the words behind it.
    bool add_read(uint16_t addr, uint8_t count);
    bool add_write_only(uint16_t addr, uint32_t const* words, uint8_t count);
    bool add_write_feedback(uint16_t addr, uint32_t const* words, uint8_t count);

    // Dump of the packet to standard output; a debugging aid.
    void print();

private:
    bool add_body(uint8_t cmd, uint16_t addr, uint32_t const* words, uint8_t count);
};

// Reply parser. One per received datagram; the caller copies the datagram
// into `recv_data` and calls `parse` with its length.
struct RMAIO_Orx2Pc
{
    uint8_t recv_data[packet_capacity] = {};
    uint16_t recv_len = 0;
    uint16_t cursor = 0;
    uint32_t regs[register_count] = {};
    // Registers that a read body of the datagram last parsed carried. A zero
    // in `regs` is a measured zero only where this is set.
    std::bitset<register_count> stored;

    // Stores the words of every read body into `regs` and marks them in
    // `stored`. Format errors are printed to standard output and end the
    // parse; the result is false when the parse stopped on one, true when
    // the datagram was read to its end.
    bool parse(uint16_t len);

    static uint16_t get_read_body_head(uint16_t addr, uint8_t count);
    static uint16_t get_write_feedback_body_head(uint16_t addr);

    // Dump of the datagram to standard output; a debugging aid.
    void print();
};

} // namespace NS_RMA
} // namespace NS_ORX
