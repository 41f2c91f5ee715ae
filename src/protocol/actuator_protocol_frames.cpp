// Fast-channel frames, log text and the configuration image with its seal.
#include "protocol/actuator_protocol.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include <zlib.h>

// zlib's crc32 is the IEEE 802.3 CRC-32 the seal names (reflected 0xEDB88320,
// initial all ones, final complement); it gives 0 for no bytes.
quint32 crc32(unsigned char* data, unsigned short length)
{
    if (data == nullptr || length == 0)
        return 0;
    return static_cast<quint32>(::crc32(::crc32(0L, Z_NULL, 0), data, length));
}

namespace {
float fast_frame_float(QByteArray const& data, int offset)
{
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A damaged frame can carry any bit pattern; one value that is no
// measurement refuses the frame whole, as the JSON replies refuse numbers a
// single cannot hold.
bool fast_frame_values(QByteArray const& data, char const* frame, std::initializer_list<float*> out)
{
    int offset = 1;
    for (float* value : out) {
        Q_UNUSED(value)
        float const v = fast_frame_float(data, offset);
        if (!ActuatorProtocol::is_measurement(v)) {
            qDebug().noquote() << frame << "frame refused: value at byte" << offset << "is" << v;
            return false;
        }
        offset += 4;
    }
    offset = 1;
    for (float* value : out) {
        *value = fast_frame_float(data, offset);
        offset += 4;
    }
    return true;
}
} // namespace

bool ActuatorProtocol::is_measurement(double value)
{
    // No single at all (NaN fails the comparison too); narrowing it would be
    // undefined.
    if (!(std::fabs(value) <= double(std::numeric_limits<float>::max())))
        return false;
    // 3.4e38 and up: the largest singles, next to infinity. A JSON number
    // just below it that rounds to it is the same single as the word.
    constexpr float absurd_magnitude = 3.4e38f;
    return std::fabs(static_cast<float>(value)) < absurd_magnitude;
}

bool ActuatorProtocol::rx_fast_get_pvc(QByteArray const& data, ActuatorRxData& rx_data)
{
    if (data.size() != 13) {
        qDebug() << "pvc_get_data.size() != 13";
        return false;
    }
    return fast_frame_values(data, "fast_get_pvc", {&rx_data.position, &rx_data.velocity, &rx_data.current});
}

bool ActuatorProtocol::rx_fast_get_pvct(QByteArray const& data, ActuatorRxData& rx_data)
{
    if (data.size() != 17) {
        qDebug() << "pvct_get_data.size() != 17";
        return false;
    }
    return fast_frame_values(data, "fast_get_pvct",
                             {&rx_data.position, &rx_data.velocity, &rx_data.current, &rx_data.torque});
}

bool ActuatorProtocol::rx_fast_get_foc_target_pvc(QByteArray const& data, ActuatorRxData& rx_data)
{
    if (data.size() != 13) {
        qDebug() << "foc_target_pvc_get_data.size() != 13";
        return false;
    }
    return fast_frame_values(data, "fast_get_foc_target_pvc",
                             {&rx_data.foc_target_position, &rx_data.foc_target_velocity, &rx_data.foc_target_current});
}

bool ActuatorProtocol::rx_fast_get_error(QByteArray const& data, ActuatorRxData& rx_data)
{
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}

bool ActuatorProtocol::tx_fast_fun(TxProtocol& entry)
{
    Q_UNUSED(entry)
    return true;
}

bool ActuatorProtocol::rx_udp_log(QByteArray const& data, ActuatorRxData& rx_data)
{
    int const end = data.indexOf('\0');
    rx_data.log_text = QString::fromUtf8(data.constData(), end < 0 ? data.size() : end);
    return true;
}

quint32 ActuatorProtocol::config_image_crc(QByteArray const& image)
{
    if (image.size() < config_image_size)
        return 0;
    // crc32 does not write through its pointer; the cast only meets its
    // signature.
    auto* body = reinterpret_cast<unsigned char*>(const_cast<char*>(image.constData())) + config_image_crc_bytes;
    return crc32(body, static_cast<unsigned short>(config_image_size - config_image_crc_bytes));
}

bool ActuatorProtocol::seal_config_image(QByteArray& image)
{
    if (image.size() < config_image_size)
        return false;
    const quint32 crc = config_image_crc(image);
    qToLittleEndian<quint32>(crc, image.data());
    return true;
}

bool ActuatorProtocol::check_config_image(QByteArray const& image)
{
    if (image.size() < config_image_size)
        return false;
    return qFromLittleEndian<quint32>(image.constData()) == config_image_crc(image);
}

bool ActuatorProtocol::tx_rmaio_set_ctrl_config(TxProtocol& entry)
{
    entry.data.clear();
    QByteArray image = entry.tx_data.config_image;
    // A short image cannot carry a valid seal and would overwrite the
    // actuator's configuration with a truncated one: send nothing instead.
    if (!seal_config_image(image)) {
        qDebug() << "config_image.size() != 4096," << image.size();
        return false;
    }
    entry.data = image;
    return true;
}

bool ActuatorProtocol::rx_get_ctrl_config(QByteArray const& data, ActuatorRxData& rx_data)
{
    QByteArray image = data;
    if (!seal_config_image(image)) {
        qDebug() << "config_image.size() < 4096," << data.size();
        return false;
    }
    rx_data.config_image = image;
    return true;
}

bool ActuatorProtocol::rx_set_ctrl_config(QByteArray const& data, ActuatorRxData& rx_data)
{
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}
