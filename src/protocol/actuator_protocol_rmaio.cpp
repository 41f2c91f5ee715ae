// Register-IO requests and replies.
#include "protocol/actuator_protocol.h"

#include "protocol/orx_rmaio.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

namespace RMA = NS_ORX::NS_RMA;
namespace RMA_Addr = NS_ORX::NS_RMA::RMA_Addr;

// Registers carry floats as their IEEE-754 bit pattern.
uint32_t rmaio_float_word(float value)
{
    // Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, where a cast
    // would give 1. memcpy also avoids reading a float through an integer pointer, which the
    // language does not allow.
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Inverse of rmaio_float_word. Every bit pattern is let through, NaN and infinity included, so a
// caller that needs a real measurement has to test the result.
float rmaio_word_float(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// QByteArray makes its own copy of the first send_len bytes, so the result outlives the packet on
// the caller's stack and leaves out the unused rest of the buffer.
QByteArray rmaio_packet(const RMA::RMAIO_Pc2Orx& packet)
{
    return QByteArray(reinterpret_cast<char const*>(packet.send_data), packet.send_len);
}

// Reads and the write with feedback: atomic wait 2, answered.
void rmaio_answered_head(RMA::RMAIO_Pc2Orx& packet)
{
    // The wait of 2 lands in bits 11-13, so the head word is 0x1000 and the packet starts 00 10 00
    // 00. This call also sets send_len to 4; it has to come before the bodies, which are refused
    // while the head is absent and would be dropped by a later head.
    packet.generate_head(0, 0, 0, 2, 0, 0, 0);
}

// One register and the raw word for it. Integers go in as they are; floats must pass through
// rmaio_float_word first, or the implicit conversion would send a truncated number instead of the
// bit pattern.
struct rmaio_reg_value_t
{
    uint16_t addr;
    uint32_t word;
};

// Set-points go out unanswered, one single-register body per value, so the
// actuator applies them in the order given.
QByteArray rmaio_write_only_packet(std::initializer_list<rmaio_reg_value_t> values)
{
    RMA::RMAIO_Pc2Orx packet;
    // Same head as the answered one plus the no-response bit 15: 0x1000 becomes 0x9000, sent as 00
    // 90.
    packet.generate_head(0, 0, 0, 2, 0, 1, 0);
    // A body takes 2 + 4 bytes, so three values make a packet of 4 + 18 = 22 bytes. Pointing into
    // the list is fine because the word is copied into the packet during the call.
    for (rmaio_reg_value_t const& v : values)
        packet.add_write_only(v.addr, &v.word, 1);
    return rmaio_packet(packet);
}

QByteArray rmaio_read_packet(uint16_t addr, uint8_t count)
{
    // Works for a single run of 1 to 8 registers. For the error words (1074, count 8) the body
    // head is 1074 * 32 + 7 * 4 = 0x865C, giving the six bytes 00 10 00 00 5C 86.
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    packet.add_read(addr, count);
    return rmaio_packet(packet);
}

// Decodes one reply into `reply`. The record holds at most one packet's worth
// of bytes; anything longer is not copied, and parse refuses it by its length.
// False when the parse stopped on a format error.
bool rmaio_parse(QByteArray const& data, RMA::RMAIO_Orx2Pc& reply)
{
    const std::size_t size = static_cast<std::size_t>(data.size());
    const std::size_t copied = std::min(size, sizeof reply.recv_data);
    // An empty datagram skips the copy; parse then gets length 0 and refuses it as shorter than a
    // head.
    if (copied > 0)
        std::memcpy(reply.recv_data, data.constData(), copied);
    // Capped rather than cast: 65540 bytes would wrap to a length of 4 and pass as a bare head,
    // while 65535 is still above the 1400-byte capacity and is refused.
    return reply.parse(static_cast<uint16_t>(std::min<std::size_t>(size, 0xFFFF)));
}

// A register parser hands its handler values only when the reply was read to
// its end and carried every register the parser reads: a zero the reply did
// not carry would otherwise be charted or shown as measured (0 V, "no error",
// zero gains the user might write back).
bool rmaio_reply_carries(QByteArray const& data, RMA::RMAIO_Orx2Pc& reply, char const* name,
                         std::initializer_list<std::pair<uint16_t, uint8_t>> runs)
{
    if (!rmaio_parse(data, reply)) {
        qDebug() << name << "reply refused: format error";
        return false;
    }
    // A successful parse proves the format, not the content: a reply to a different read, or one
    // with just a write acknowledgement, also parses. The stored bits tell these apart from the
    // reply wanted here.
    for (auto const& run : runs) {
        for (uint16_t k = 0; k < run.second; ++k) {
            if (!reply.stored.test(run.first + k)) {
                qDebug() << name << "reply refused: register" << run.first + k << "missing";
                return false;
            }
        }
    }
    return true;
}

// Does not check that the register was carried, so call it after rmaio_reply_carries has confirmed
// the run; otherwise a missing register reads as 0.0.
float rmaio_reg_float(const RMA::RMAIO_Orx2Pc& reply, uint16_t reg)
{
    return rmaio_word_float(reply.regs[reg]);
}

} // namespace

// The version is inserted verbatim after the fixed "v", so pass "1.2.3" and not "v1.2.3".
QString ActuatorProtocol::rmaio_firmware_address(QString const& ota_version)
{
    return QStringLiteral("https://") + rmaio_firmware_host + QStringLiteral("/v3/orxv3_basic_v") + ota_version
           + QStringLiteral(".bin");
}

bool ActuatorProtocol::tx_rmaio_get_rt(TxProtocol& entry)
{
    // The two runs (1049-1052 and 1082-1084) lie too far apart for one body of at most 8
    // registers, so they travel as two bodies in one packet. rx_rmaio_get_rt refuses a reply that
    // lacks either of them.
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    packet.add_read(RMA_Addr::reg_position, RMA_Addr::reg_position_count);
    packet.add_read(RMA_Addr::reg_mos_temperature, RMA_Addr::reg_mos_temperature_count);
    entry.data = rmaio_packet(packet);
    return true;
}

bool ActuatorProtocol::tx_rmaio_get_err(TxProtocol& entry)
{
    entry.data = rmaio_read_packet(RMA_Addr::reg_error, RMA_Addr::reg_error_count);
    return true;
}

bool ActuatorProtocol::tx_rmaio_get_pidPD_imm(TxProtocol& entry)
{
    entry.data = rmaio_read_packet(RMA_Addr::reg_pidPD_imm, RMA_Addr::reg_pidPD_imm_count);
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_pidPD_imm(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    // The order is the register order from 1061 to 1065 and must match the offsets in
    // rx_rmaio_get_pidPD_imm; swapping two entries would silently swap two gains.
    const uint32_t words[RMA_Addr::reg_pidPD_imm_count] = {
        rmaio_float_word(d.control_position_kp_imm), rmaio_float_word(d.control_velocity_kp_imm),
        rmaio_float_word(d.control_velocity_ki_imm), rmaio_float_word(d.control_PD_kp_imm),
        rmaio_float_word(d.control_PD_kd_imm)};
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    // One body carries all five gains, 4 + 2 + 20 = 26 bytes. The acknowledgement holds a status
    // word and no gains, so seeing the values in force takes a separate read.
    packet.add_write_feedback(RMA_Addr::reg_pidPD_imm, words, RMA_Addr::reg_pidPD_imm_count);
    entry.data = rmaio_packet(packet);
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_ctrl_word(TxProtocol& entry)
{
    // The control word is an integer register, so it is sent without the float conversion.
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_ctrl_word, entry.tx_data.rmaio_ctrl_word}});
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_ctrl_mode(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_ctrl_mode, entry.tx_data.rmaio_ctrl_mode}});
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_pffvffc(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    // The registers take rad and rad/s. Dividing by rmaio_angle_factor undoes the multiplication
    // in rx_rmaio_get_rt, so set-points and read-outs share one unit; current needs no scaling.
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_ff, rmaio_float_word(d.velocity_ff / rmaio_angle_factor)},
        {RMA_Addr::reg_current_ff, rmaio_float_word(d.current_ff)},
    });
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_vffc(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    // The velocity here is the target (1035), not the feed-forward (1038) that
    // tx_rmaio_set_pffvffc writes.
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_current_ff, rmaio_float_word(d.current_ff)},
    });
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_c(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_current_target, rmaio_float_word(entry.tx_data.current)}});
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_pvfft(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    // Differs from tx_rmaio_set_pffvfft in the second register: this one sends velocity to the
    // velocity target, that one sends velocity_ff to the feed-forward.
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_pffvfft(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_ff, rmaio_float_word(d.velocity_ff / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_vfft(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_t(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_torque_target, rmaio_float_word(entry.tx_data.torque)}});
    return true;
}

// The send route turns the empty packet into an HTTP GET of the image.
bool ActuatorProtocol::tx_rmaio_get_ctrl_config(TxProtocol& entry)
{
    // Emptiness is the signal here, so bytes left over in the entry must go.
    entry.data.clear();
    return true;
}

bool ActuatorProtocol::tx_rmaio_ota_custom(TxProtocol& entry)
{
    // The data is the address as UTF-8 text, not a register packet.
    entry.data = rmaio_firmware_address(entry.tx_data.ota_version).toUtf8();
    return true;
}

// Same image as the communication upgrade; the send route marks the kind.
bool ActuatorProtocol::tx_rmaio_ota_driver_custom(TxProtocol& entry)
{
    // For one version these bytes equal those of tx_rmaio_ota_custom, so the data alone cannot
    // tell the two upgrades apart.
    entry.data = rmaio_firmware_address(entry.tx_data.ota_version).toUtf8();
    return true;
}

bool ActuatorProtocol::tx_bypass_fun(TxProtocol& entry)
{
    Q_UNUSED(entry)
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_rt(QByteArray const& data, ActuatorRxData& rx_data)
{
    RMA::RMAIO_Orx2Pc reply;
    if (!rmaio_reply_carries(data, reply, "rmaio_get_rt",
                             {{RMA_Addr::reg_position, RMA_Addr::reg_position_count},
                              {RMA_Addr::reg_mos_temperature, RMA_Addr::reg_mos_temperature_count}}))
        return false;
    // Offsets 0 to 3 follow the map's order: position, velocity, current, torque. The first two
    // are scaled from rad and rad/s by the angle factor.
    rx_data.position = rmaio_reg_float(reply, RMA_Addr::reg_position) * rmaio_angle_factor;
    rx_data.velocity = rmaio_reg_float(reply, RMA_Addr::reg_position + 1) * rmaio_angle_factor;
    rx_data.current = rmaio_reg_float(reply, RMA_Addr::reg_position + 2);
    rx_data.torque = rmaio_reg_float(reply, RMA_Addr::reg_position + 3);
    rx_data.mos_temperature = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature);
    rx_data.armature_temperature = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature + 1);
    rx_data.vbus = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature + 2);
    // Read the same way as the fast frames: a register that holds no
    // measurement refuses the whole read-out.
    for (float const v : {rx_data.position, rx_data.velocity, rx_data.current, rx_data.torque, rx_data.mos_temperature,
                          rx_data.armature_temperature, rx_data.vbus}) {
        if (!is_measurement(v)) {
            qDebug() << "rmaio_get_rt reply refused: a register reads" << v;
            // The fields were filled before the test, so the record is reset to keep a half-good
            // read-out from reaching the caller. This also wipes what the caller had put in it,
            // unlike the refusal above, which leaves the record untouched.
            rx_data = ActuatorRxData();
            return false;
        }
    }
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_err(QByteArray const& data, ActuatorRxData& rx_data)
{
    RMA::RMAIO_Orx2Pc reply;
    if (!rmaio_reply_carries(data, reply, "rmaio_get_err", {{RMA_Addr::reg_error, RMA_Addr::reg_error_count}}))
        return false;
    // Words are appended in register order, so error_words must arrive empty for its indices 0 to
    // 7 to match registers 1074 to 1081.
    for (uint16_t k = 0; k < RMA_Addr::reg_error_count; ++k)
        rx_data.error_words.append(static_cast<int32_t>(reply.regs[RMA_Addr::reg_error + k]));
    // Built from the list just filled, so it has to follow the loop.
    rx_data.error_texts = MotorErrorCode::get_error_info(rx_data.error_words, 3);
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_pidPD_imm(QByteArray const& data, ActuatorRxData& rx_data)
{
    RMA::RMAIO_Orx2Pc reply;
    if (!rmaio_reply_carries(data, reply, "rmaio_get_pidPD_imm",
                             {{RMA_Addr::reg_pidPD_imm, RMA_Addr::reg_pidPD_imm_count}}))
        return false;
    // Offsets 0 to 4 mirror the word order in tx_rmaio_set_pidPD_imm; change both together.
    rx_data.control_position_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm);
    rx_data.control_velocity_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 1);
    rx_data.control_velocity_ki_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 2);
    rx_data.control_PD_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 3);
    rx_data.control_PD_kd_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 4);
    return true;
}

// The reply carries nothing to decode; it only makes its handler run.
bool ActuatorProtocol::rx_bypass_fun(QByteArray const& data, ActuatorRxData& rx_data)
{
    // Succeeds for every reply, even an empty one, and leaves rx_data as it was.
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}
