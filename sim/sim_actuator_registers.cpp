// The register-IO interface of third-generation actuators. Every word on the
// wire is little-endian; angles travel in radians.
#include "sim_actuator.h"

#include <QDebug>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr int max_packet = 1400;
constexpr int register_count = 2048;

constexpr quint8 status_ok = 0x0;
constexpr quint8 status_refused = 0x1;   // read-only or unmapped register
constexpr quint8 status_bad_value = 0x2; // value out of range
// Fills the slots of a status word that lie beyond the registers a body wrote.
constexpr quint8 status_unused = 0xF;

// Gives the IEEE single-precision pattern, so 1.0 becomes 0x3F800000. The copy through memcpy
// avoids reading a float through an integer pointer, which is undefined.
quint32 float_bits(double value)
{
    float const f = static_cast<float>(value);
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bits_float(quint32 bits)
{
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Does no bounds check: the caller must have made sure that two bytes follow at. The offset need
// not be aligned.
quint16 le16(QByteArray const& b, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<uchar const*>(b.constData() + at));
}

quint32 le32(QByteArray const& b, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(b.constData() + at));
}

void put16(QByteArray& b, quint16 v)
{
    uchar raw[2];
    qToLittleEndian(v, raw);
    b.append(reinterpret_cast<char const*>(raw), 2);
}

void put32(QByteArray& b, quint32 v)
{
    uchar raw[4];
    qToLittleEndian(v, raw);
    b.append(reinterpret_cast<char const*>(raw), 4);
}

struct Body
{
    // 0 reads, 1 writes without an acknowledgement and 2 writes with one; 3 is refused before a
    // Body is stored.
    int cmd;
    int addr;
    int count;
    int words_at; // offset of the first value word of a write
};

} // namespace

quint32 SimActuator::read_register(int reg) const
{
    auto const errors = motor.error_words();
    switch (reg) {
    case 1024:
        return static_cast<quint32>(register_mode);
    case 1025:
        return register_word;
    case 1034:
        return float_bits(motor.position_target_value());
    case 1035:
        return float_bits(motor.velocity_target_value());
    case 1036:
        return float_bits(motor.current_target_value());
    case 1037:
        return float_bits(motor.torque_target_value());
    case 1038:
        return float_bits(motor.velocity_ff_value());
    case 1039:
        return float_bits(motor.current_ff_value());
    case 1040:
        return float_bits(motor.torque_ff_value());
    case 1049:
        return float_bits(motor.position());
    case 1050:
        return float_bits(motor.velocity());
    case 1051:
        return float_bits(motor.current());
    case 1052:
        return float_bits(motor.torque());
    case 1061:
        return float_bits(motor.current_gains().position_kp);
    case 1062:
        return float_bits(motor.current_gains().velocity_kp);
    case 1063:
        return float_bits(motor.current_gains().velocity_ki);
    case 1064:
        return float_bits(motor.current_gains().pd_kp);
    case 1065:
        return float_bits(motor.current_gains().pd_kd);
    case 1082:
        return float_bits(motor.mos_temperature());
    case 1083:
        return float_bits(motor.armature_temperature());
    case 1084:
        return float_bits(motor.bus_voltage());
    default:
        break;
    }
    // Registers 1074 to 1081 map to error words 0 to 7. A zero word stays 0, while 0x100 is
    // reported as 0x102.
    if (reg >= 1074 && reg <= 1081) {
        // Third-generation words carry their level in the two lowest bits: 2, an error.
        const std::int32_t word = errors[static_cast<size_t>(reg - 1074)];
        return static_cast<quint32>(word == 0 ? 0 : (word | 0x2));
    }
    // An unmapped register reads as zero, and the sender gets no sign of it because a read reply
    // has no status field.
    return 0;
}

quint8 SimActuator::write_register(int reg, quint32 word)
{
    float const value = bits_float(word);
    // Infinity and not-a-number are stopped here before they reach the motor. The mode and the
    // control word are whole numbers, so their bits are not judged as a float.
    bool const is_float_register = (reg >= 1034 && reg <= 1040) || (reg >= 1061 && reg <= 1065);
    if (is_float_register && !std::isfinite(value)) {
        qDebug() << "sim" << own_address.toString() << "register" << reg << "refused: not a finite float";
        return status_bad_value;
    }
    switch (reg) {
    case 1024: {
        static const MotorModel::Mode modes[] = {
            MotorModel::Mode::Current, MotorModel::Mode::Velocity,       MotorModel::Mode::Position,
            MotorModel::Mode::Torque,  MotorModel::Mode::TorqueVelocity, MotorModel::Mode::TorquePosition,
            MotorModel::Mode::Pd};
        // Also guards both tables, which are indexed with word - 1: a word of 0 would wrap round
        // to a huge index.
        if (word < 1 || word > 7)
            return status_bad_value;
        static char const* const names[] = {"current",         "velocity",        "position", "torque",
                                            "torque-velocity", "torque-position", "pd"};
        took("register", QStringLiteral("mode=%1").arg(QLatin1String(names[word - 1])));
        register_mode = static_cast<int>(word);
        motor.set_mode(modes[word - 1]);
        return status_ok;
    }
    case 1025:
        if (word != 0xF002 && word != 0xF001 && word != 0x101F && word != 0x104F)
            return status_bad_value;
        register_word = word;
        apply_control_word(static_cast<int>(word), true);
        return status_ok;
    case 1061:
    case 1062:
    case 1063:
    case 1064:
    case 1065: {
        MotorModel::Gains g = motor.current_gains();
        // One field of a copy is replaced and the whole set written back, so the other four gains
        // keep their values. The pointers follow the register order: 1064 gives index 3, pd_kp.
        double* fields[] = {&g.position_kp, &g.velocity_kp, &g.velocity_ki, &g.pd_kp, &g.pd_kd};
        *fields[reg - 1061] = value;
        motor.set_gains(g);
        return status_ok;
    }
    default:
        break;
    }
    if (reg >= 1034 && reg <= 1040) {
        static char const* const names[] = {"position",    "velocity",   "current",  "torque",
                                            "velocity_ff", "current_ff", "torque_ff"};
        took("register", QStringLiteral("%1=%2").arg(QLatin1String(names[reg - 1034])).arg(value));
        // Set-points act only on an enabled joint; the write itself still succeeds.
        if (!motor.is_enabled())
            return status_ok;
        switch (reg) {
        case 1034:
            motor.set_position_target(value);
            break;
        case 1035:
            motor.set_velocity_target(value);
            break;
        case 1036:
            motor.set_current_target(value);
            break;
        case 1037:
            motor.set_torque_target(value);
            break;
        case 1038:
            motor.set_velocity_ff(value);
            break;
        case 1039:
            motor.set_current_ff(value);
            break;
        case 1040:
            motor.set_torque_ff(value);
            break;
        default:
            break;
        }
        return status_ok;
    }
    // Measured values such as register 1049 end up here, as they can be read but not written.
    return status_refused;
}

// Works in two passes: the first cuts the packet into bodies and checks their framing, the second
// applies them in order and gathers one common reply. A register that refuses its value does not
// stop the others; it only shows in the status.
void SimActuator::handle_register_packet(QByteArray const& datagram, QHostAddress const& peer, quint16 port)
{
    const QString who = own_address.toString();
    if (datagram.size() < 4 || datagram.size() > max_packet) {
        qDebug() << "sim" << who << "register packet of" << datagram.size() << "bytes refused";
        return;
    }
    const quint16 head = le16(datagram, 0);
    if ((head & 0x0F) != 0 || ((head >> 4) & 0x0F) != 0 || ((head >> 8) & 0x07) != 0) {
        qDebug() << "sim" << who << "register packet head" << Qt::hex << head << "refused (version, type or encrypt)";
        return;
    }
    bool const no_response = (head & 0x8000) != 0;

    // The whole packet is checked before anything is applied: a malformed
    // packet changes nothing.
    QList<Body> bodies;
    int at = 4;
    while (at < datagram.size()) {
        if (datagram.size() - at < 2) {
            qDebug() << "sim" << who << "register packet with a stray byte at" << at;
            return;
        }
        const quint16 body_head = le16(datagram, at);
        // The low two bits are the command, the next three the count less one, the upper eleven
        // the first register. 0x8328 is thus a read of three registers from 1049.
        Body body{body_head & 0x3, body_head >> 5, ((body_head >> 2) & 0x7) + 1, at + 2};
        at += 2;
        if (body.cmd == 3) {
            qDebug() << "sim" << who << "register body with command 3 at" << at - 2;
            return;
        }
        // The address field reaches 2047, so only a count running past the end can fail: 2046 with
        // two registers passes, with three it does not.
        if (body.addr + body.count > register_count) {
            qDebug() << "sim" << who << "register body beyond register" << register_count - 1;
            return;
        }
        if (body.cmd != 0) {
            if (datagram.size() - at < 4 * body.count) {
                qDebug() << "sim" << who << "register write body cut short at" << at;
                return;
            }
            at += 4 * body.count;
        }
        bodies.append(body);
    }

    sync_model();
    QByteArray reply;
    put16(reply, static_cast<quint16>(head & 0x7FFF));
    put16(reply, le16(datagram, 2));
    bool answered = false;
    // Order matters: a read sees what earlier bodies wrote, and a control word that enables the
    // joint must come before the set-points meant to act on it.
    for (Body const& body : bodies) {
        if (body.cmd == 0) {
            put16(reply, static_cast<quint16>((body.addr << 5) | ((body.count - 1) << 2)));
            for (int k = 0; k < body.count; ++k)
                put32(reply, read_register(body.addr + k));
            answered = true;
            continue;
        }
        quint32 status = 0;
        for (int k = 0; k < 8; ++k) {
            // Register k reports in nibble k, lowest first. Three registers of which the second
            // had a bad value give 0xFFFFF020.
            const quint8 nibble = k < body.count ? write_register(body.addr + k, le32(datagram, body.words_at + 4 * k))
                                                 : status_unused;
            status |= static_cast<quint32>(nibble) << (4 * k);
        }
        if (body.cmd == 2) {
            // The acknowledgement names the first register and the command only.
            put16(reply, static_cast<quint16>((body.addr << 5) | 2));
            put32(reply, status);
            answered = true;
        }
    }
    // Writes have taken effect by now even if the sender wanted no response. A packet holding only
    // command 1 writes, or no body at all, is not answered either.
    if (no_response || !answered)
        return;
    send(register_socket, reply, peer, port, FaultInjector::Shape::Binary);
}
