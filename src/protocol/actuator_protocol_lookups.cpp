// Lookups over the loaded catalogues: enumeration names, third-generation
// choices, error texts, actuator-type matching; and version comparison.
#include "protocol/actuator_protocol.h"
#include "protocol/actuator_generation.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// First name (in key order) whose code equals value; non-numbers count as 0.
// The names are the catalogue's own; the word for none is the interface's.
QString enumeration_name(QJsonObject const& catalogue, double value)
{
    // QJsonObject iterates in key order, so when two names share a code the alphabetically first
    // one wins, not the one written first in the catalogue.
    for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
        // Exact comparison is sound because 32-bit codes fit a double without rounding. In {"A":
        // "x", "B": 0} the value 0 gives "A", since "x" counts as 0 and comes first.
        if (it.value().toDouble(0.0) == value)
            return it.key();
    }
    return QCoreApplication::translate("ActuatorProtocol", "未知");
}

// Code of a name as a whole number; an absent name, a non-number or a
// fraction gives 0.
qint64 enumeration_code(QJsonObject const& catalogue, QString const& name)
{
    // An absent name yields an undefined value, which fails isDouble() just as a text does.
    const QJsonValue v = catalogue.value(name);
    if (!v.isDouble())
        return 0;
    double const d = v.toDouble();
    // The range is tested before the cast, because converting a double that the integer cannot
    // hold is undefined. 3.0 gives 3; 2.5 and 2147483648 give 0.
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint64(d);
}

// Brings numbers of different precision to one form: 0.1 and the widened 0.1f both give "0.1"
// although the doubles differ. From the seventh digit on differences vanish: 1234567 and 1234568
// both give "1.23457e+06".
QString six_digits(double value)
{
    return QString::number(value, 'g', 6);
}

// Error-table masks are hexadecimal 32-bit patterns ("0x" optional). Read
// them unsigned so that the top bit is a mask like any other; anything that
// is not such a number reads as 0 and never matches.
quint32 read_mask(QString const& key)
{
    // A view on key without a copy; it is valid only as long as key is, which covers this call.
    QStringView digits(key);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // Reached with "" and with a bare "0x".
    if (digits.isEmpty())
        return 0;
    quint64 value = 0;
    for (const QChar c : digits) {
        char16_t const u = c.unicode();
        int nibble;
        // Compares against the ASCII ranges, so digits of other scripts end the reading with 0.
        if (u >= '0' && u <= '9')
            nibble = u - '0';
        else if (u >= 'a' && u <= 'f')
            nibble = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            nibble = u - 'A' + 10;
        else
            return 0;
        value = (value << 4) | quint64(nibble);
        // Testing after each digit keeps value within 32 bits before the next shift, so the 64-bit
        // variable cannot overflow however long the key is. Leading zeros do no harm; "100000000"
        // exceeds the limit and gives 0.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return quint32(value);
}

// Texts of every mask of a mask-shape object that shares a bit with bits.
QString mask_texts(QJsonObject const& masks, quint32 bits)
{
    // Texts are joined without a separator, so any line break must be in the catalogue text. Their
    // order is that of the keys as strings, not of the bits: "0x10" comes before "0x2".
    QString text;
    for (auto it = masks.constBegin(); it != masks.constEnd(); ++it) {
        // One common bit is enough: mask "0x6" matches bits 0x2. A mask that reads as 0 matches
        // nothing.
        if ((read_mask(it.key()) & bits) != 0)
            text += it.value().toString();
    }
    return text;
}


QString const& no_error_text()
{
    return ActuatorProtocol::MotorErrorCode::no_error_text();
}

// The shape of the table entry at this position decides how the word is read. An object maps masks
// to texts over the whole word. An array takes the two lowest bits as a level and the rest as
// error bits.
QString error_text(QJsonObject const& table, int position, quint32 word)
{
    const QJsonValue entry = table.value(QString::number(position));
    if (entry.isObject()) {
        // Must come before the mask search, which would return an empty text for 0.
        if (word == 0)
            return no_error_text();
        return mask_texts(entry.toObject(), word);
    }
    if (entry.isArray()) {
        // Word 0x12 splits into level "2" and rest 0x10. As the two lowest bits are cleared in
        // rest, a mask in an array entry can match only through bit 2 and above.
        const QString level = QString::number(word & 3u);
        const quint32 rest = word & ~3u;
        // A level without error bits is no error: word 2 has level "2" and rest 0.
        if (rest == 0)
            return no_error_text();
        QString text;
        const QJsonArray levels = entry.toArray();
        // Each element may hold masks under several levels; those without an object for this level
        // add nothing.
        for (const QJsonValue element : levels) {
            const QJsonValue masks = element.toObject().value(level);
            if (masks.isObject())
                text += mask_texts(masks.toObject(), rest);
        }
        return text;
    }
    // A position the table does not describe gives an empty text, which differs from the text for
    // no error.
    return QString();
}

// Value of the leading decimal digits of one version part; 0 when there are
// none, when they include digits of another script, or on overflow.
qint32 version_part_value(QString const& part)
{
    // 64 bits hold the step that first passes the 32-bit limit, so overflow is noticed before it
    // can wrap.
    qint64 value = 0;
    bool readable = true;
    int i = 0;
    for (; i < part.size() && part.at(i).isDigit(); ++i) {
        char16_t const u = part.at(i).unicode();
        if (u < '0' || u > '9') {
            readable = false;
            continue;
        }
        if (readable) {
            value = value * 10 + (u - '0');
            if (value > std::numeric_limits<qint32>::max())
                readable = false;
        }
    }
    // "6-beta" gives 6, "beta" gives 0 and "2147483648" gives 0.
    return readable ? qint32(value) : 0;
}
} // namespace

QString ActuatorProtocol::ActuatorDirection::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->actuator_direction_json, double(value));
}

QString ActuatorProtocol::ActuatorCommHardwareType::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->actuator_comm_hardware_type_json, double(value));
}

QString ActuatorProtocol::MotorType::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_type_json, double(value));
}

QString ActuatorProtocol::MotorDirection::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_direction_json, double(value));
}

// The code is unsigned and widens exactly. Passing it through a signed 32-bit type would turn
// 4294967295 into -1 and miss its name.
QString ActuatorProtocol::MotorHardwareType::get_string(uint32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_hardware_type_json, double(value));
}

// Looks up key, then label within it. A missing key gives an empty object and so ends at 0 like a
// missing label; callers cannot tell either from a choice whose value is 0.
int ActuatorProtocol::find_V3_config::get_value(QString const& key, QString const& label)
{
    const QJsonObject choices = ParamCatalogues::current()->v3_config_json.value(key).toObject();
    const QJsonValue v = choices.value(label);
    if (!v.isDouble())
        return 0;
    // Fractions are cut toward zero, not refused as in enumeration_code: 2.9 gives 2 and -2.9
    // gives -2.
    double const d = std::trunc(v.toDouble());
    if (!std::isfinite(d))
        return 0;
    // Out-of-range choices saturate rather than wrap.
    return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Opposite direction of get_value. The round trip holds for whole numbers with a unique value: a
// choice of 2.9 gives 2 there, but 2 does not find it here.
QString ActuatorProtocol::find_V3_config::get_string(QString const& key, int value)
{
    const QJsonObject choices = ParamCatalogues::current()->v3_config_json.value(key).toObject();
    return enumeration_name(choices, double(value));
}

// The string is created on the first call and lives until the program ends, so the returned
// reference stays valid.
QString const& ActuatorProtocol::MotorErrorCode::no_error_text()
{
    static const QString text = QStringLiteral("无错误 NoError\r\n");
    return text;
}

// The index of a word is its key in the table, so words must arrive in register order without
// gaps. The result has one text per word at the same index. The conversion to unsigned keeps the
// bits, so -2147483648 becomes 0x80000000 and can match a mask on the top bit.
QVector<QString> ActuatorProtocol::MotorErrorCode::get_error_info(QVector<qint32> const& words, int generation)
{
    ErrorCatalogues const* set = ErrorCatalogues::current();
    QJsonObject const& table = ActuatorGeneration::register_protocol(generation) ? set->v3_error_json
                                                                                 : set->v2_error_json;
    QVector<QString> texts;
    texts.reserve(words.size());
    for (int i = 0; i < words.size(); ++i)
        texts.append(error_text(table, i, quint32(words.at(i))));
    return texts;
}

// Appends the catalogue entries that fit the reported values. Each match adds to both lists, so
// equal indexes belong together provided the lists started at equal length. They are not cleared
// here; without a match they stay as they were.
void ActuatorProtocol::convert_actuator_type(ActuatorRxData& rx)
{
    ParamCatalogues const* set = ParamCatalogues::current();
    // From this version on the communication hardware type is compared too, and the maximum
    // current must agree to six digits.
    bool const newer_firmware = compare_version(firmware_version, QStringLiteral("0.3.0.0")) >= 0;

    auto const same_code = [](QJsonObject const& catalogue, QJsonObject const& entry, char const* field,
                              qint32 reported) {
        // Catalogue entries hold names while the device reports codes, so the name is translated
        // first. A name that cannot be resolved becomes 0 and therefore matches a reported 0.
        return enumeration_code(catalogue, entry.value(QLatin1String(field)).toString()) == qint64(reported);
    };
    auto const same_number = [](QJsonObject const& entry, char const* field, float reported) {
        return six_digits(entry.value(QLatin1String(field)).toDouble(0.0)) == six_digits(double(reported));
    };

    QJsonObject const& types = set->actuator_type_json;
    for (auto type = types.constBegin(); type != types.constEnd(); ++type) {
        // toObject() on anything but an object gives an empty one, so a type without sub-versions
        // is passed over.
        const QJsonObject sub_versions = type.value().toObject().value(QStringLiteral("SubVersion")).toObject();
        for (auto sub = sub_versions.constBegin(); sub != sub_versions.constEnd(); ++sub) {
            const QJsonObject entry = sub.value().toObject();
            if (!same_code(set->actuator_direction_json, entry, "ActuatorDirection", rx.actuator_direction)
                || !same_code(set->motor_direction_json, entry, "MotorDirection", rx.motor_direction)
                || !same_code(set->motor_type_json, entry, "MotorType", rx.motor_type)
                || !same_code(set->motor_hardware_type_json, entry, "MotorHardwareType", rx.motor_hardware_type))
                continue;
            if (newer_firmware
                && !same_code(set->actuator_comm_hardware_type_json, entry, "ActuatorCommHardwareType",
                              rx.actuator_comm_hardware_type))
                continue;
            if (!same_number(entry, "ActuatorReductionRatio", rx.actuator_reduction_ratio)
                || !same_number(entry, "MotorMaxSpeed", rx.motor_max_speed)
                || !same_number(entry, "MotorMaxAcceleration", rx.motor_max_acceleration))
                continue;
            // Older firmware gets a tolerance of 1.0 on the maximum current: for an entry of 30, a
            // report of 30.8 fits and 31.5 does not.
            if (newer_firmware) {
                if (!same_number(entry, "MotorMaxCurrent", rx.motor_max_current))
                    continue;
            } else if (std::fabs(entry.value(QStringLiteral("MotorMaxCurrent")).toDouble(0.0)
                                 - double(rx.motor_max_current))
                       > 1.0) {
                continue;
            }
            rx.actuator_type_list.append(type.key());
            rx.sub_version_list.append(sub.key());
            // Leaves only the loop over sub-versions: a type is listed at most once, with its
            // first fitting sub-version in key order, and the remaining types are still tried.
            break;
        }
    }
}

bool ActuatorProtocol::reports_torque(QString const& firmware_version)
{
    return compare_version(firmware_version, QStringLiteral("0.3.0.6")) >= 0;
}

int ActuatorProtocol::compare_version(QString const& a, QString const& b)
{
    // Empty parts count, so "" has one part and is older than any four-part version.
    const QStringList parts_a = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList parts_b = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts_a.size() != parts_b.size())
        return parts_a.size() > parts_b.size() ? 1 : -1;
    for (int i = 0; i < parts_a.size(); ++i) {
        const qint32 va = version_part_value(parts_a.at(i));
        const qint32 vb = version_part_value(parts_b.at(i));
        if (va != vb)
            return va > vb ? 1 : -1;
    }
    return 0;
}
