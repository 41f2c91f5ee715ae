// libFuzzer target: the two data-file loaders with whatever a download may
// hold, then every lookup over the tables that were loaded. The first input
// byte picks what is fuzzed, the rest is the content:
//   0  the parameter file (datafile_init), then the enumeration names, the
//      third-generation choices, the label map and the actuator-type matching
//   1  the error-code file (error_code_init), then the error texts of both
//      generations
//   2  version comparison of two texts split at the first zero byte

#include "protocol/actuator_protocol.h"

#include <QJsonArray>
#include <QMessageLogContext>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

volatile std::size_t sink = 0;

void discard_messages(QtMsgType, QMessageLogContext const&, QString const&) { }

// Loops over hostile tables are bounded so a single input cannot make one
// run take seconds; the loaders and lookups themselves are not.
constexpr int max_walk = 64;

void lookups_over_parameters()
{
    ActuatorProtocol::ParamCatalogues const* set = ActuatorProtocol::ParamCatalogues::current();
    const int32_t probes[] = {0, 1, 2, -1, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    for (int32_t v : probes) {
        sink += ActuatorProtocol::ActuatorDirection::get_string(v).size();
        sink += ActuatorProtocol::ActuatorCommHardwareType::get_string(v).size();
        sink += ActuatorProtocol::MotorType::get_string(v).size();
        sink += ActuatorProtocol::MotorDirection::get_string(v).size();
        sink += ActuatorProtocol::MotorHardwareType::get_string(static_cast<uint32_t>(v)).size();
    }
    sink += ActuatorProtocol::MotorHardwareType::get_string(4294967295u).size();

    // Every choice of every third-generation key, both ways, and every label
    // of the label map.
    int walked = 0;
    for (auto key = set->v3_config_json.constBegin(); key != set->v3_config_json.constEnd() && walked < max_walk;
         ++key) {
        const QJsonObject choices = key.value().toObject();
        for (auto label = choices.constBegin(); label != choices.constEnd() && walked < max_walk; ++label, ++walked) {
            int const value = ActuatorProtocol::find_V3_config::get_value(key.key(), label.key());
            sink += ActuatorProtocol::find_V3_config::get_string(key.key(), value).size();
        }
        sink += ActuatorProtocol::find_V3_config::get_value(key.key(), QStringLiteral("absent"));
    }
    for (auto it = set->config_map.constBegin(); it != set->config_map.constEnd(); ++it)
        sink += ActuatorProtocol::find_V3_config::get_string(it.value(), 1).size();
    sink += ActuatorProtocol::config_map.value(QStringLiteral("方向")).size();

    // Matching: a reported configuration made from each sub-version entry's
    // own values, so the matching walks its comparisons to the end, under
    // both firmware rules.
    ActuatorProtocol older(QStringLiteral("0.2.9.9"));
    ActuatorProtocol newer(QStringLiteral("0.3.0.0"));
    // Conversions of hostile numbers stay defined: out of range reads 0.
    auto const code = [](QJsonObject const& catalogue, QJsonValue const& name) {
        const double d = catalogue.value(name.toString()).toDouble(0.0);
        return d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int32_t>(d) : 0;
    };
    auto const number = [](QJsonValue const& v) {
        const double d = v.toDouble(0.0);
        return std::fabs(d) <= double(std::numeric_limits<float>::max()) ? static_cast<float>(d) : 0.0f;
    };
    walked = 0;
    for (auto type = set->actuator_type_json.constBegin();
         type != set->actuator_type_json.constEnd() && walked < max_walk; ++type) {
        const QJsonObject subs = type.value().toObject().value(QStringLiteral("SubVersion")).toObject();
        for (auto sub = subs.constBegin(); sub != subs.constEnd() && walked < max_walk; ++sub, ++walked) {
            const QJsonObject e = sub.value().toObject();
            ActuatorProtocol::ActuatorRxData rx;
            rx.actuator_direction = code(set->actuator_direction_json, e.value(QStringLiteral("ActuatorDirection")));
            rx.motor_direction = code(set->motor_direction_json, e.value(QStringLiteral("MotorDirection")));
            rx.motor_type = code(set->motor_type_json, e.value(QStringLiteral("MotorType")));
            rx.motor_hardware_type = code(set->motor_hardware_type_json, e.value(QStringLiteral("MotorHardwareType")));
            rx.actuator_comm_hardware_type = code(set->actuator_comm_hardware_type_json,
                                                  e.value(QStringLiteral("ActuatorCommHardwareType")));
            rx.actuator_reduction_ratio = number(e.value(QStringLiteral("ActuatorReductionRatio")));
            rx.motor_max_speed = number(e.value(QStringLiteral("MotorMaxSpeed")));
            rx.motor_max_acceleration = number(e.value(QStringLiteral("MotorMaxAcceleration")));
            rx.motor_max_current = number(e.value(QStringLiteral("MotorMaxCurrent")));
            for (ActuatorProtocol* protocol : {&older, &newer}) {
                ActuatorProtocol::ActuatorRxData copy = rx;
                protocol->convert_actuator_type(copy);
                if (copy.actuator_type_list.size() != copy.sub_version_list.size())
                    std::abort(); // types and sub-versions go in pairs
                sink += static_cast<std::size_t>(copy.actuator_type_list.size());
            }
        }
    }
    ActuatorProtocol::ActuatorRxData zero;
    newer.convert_actuator_type(zero);
    if (zero.actuator_type_list.size() != zero.sub_version_list.size())
        std::abort();

    const QJsonObject sn = set->sn_check_condition_json;
    for (char const* kind : {"ORX_sn", "PCBA_sn", "gearbox_sn"})
        sink += static_cast<std::size_t>(
            sn.value(QLatin1String(kind)).toObject().value(QStringLiteral("Digits")).toInt());
}

void lookups_over_errors()
{
    QVector<qint32> const words = {0,          1,          2,         3, 4, -1, std::numeric_limits<qint32>::min(),
                                   0x55555555, 0x0AAAAAAA, 0x7FFFFFFC};
    for (int generation : {2, 3}) {
        QVector<QString> const texts = ActuatorProtocol::MotorErrorCode::get_error_info(words, generation);
        if (texts.size() != words.size())
            std::abort(); // one text per word
        for (QString const& t : texts)
            sink += static_cast<std::size_t>(t.size());
    }
}

void versions(QByteArray const& content)
{
    int const split = content.indexOf('\0');
    const QString a = QString::fromUtf8(content.left(split < 0 ? content.size() : split));
    const QString b = split < 0 ? QString() : QString::fromUtf8(content.mid(split + 1));
    int const ab = ActuatorProtocol::compare_version(a, b);
    if (ab != -ActuatorProtocol::compare_version(b, a) || ActuatorProtocol::compare_version(a, a) != 0)
        std::abort(); // an order: antisymmetric, and every version equals itself
    sink += static_cast<std::size_t>(ab + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(discard_messages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray content(reinterpret_cast<char const*>(data + 1), static_cast<int>(size - 1));
    switch (data[0] % 3) {
    case 0:
        ActuatorProtocol::datafile_init(content);
        lookups_over_parameters();
        break;
    case 1:
        ActuatorProtocol::error_code_init(content);
        lookups_over_errors();
        break;
    default:
        versions(content);
        break;
    }
    return 0;
}
