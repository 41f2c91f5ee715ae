// Loaders of the data files and the published catalogue sets.
#include "protocol/actuator_protocol.h"

#include "common/json_reader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>
#include <vector>

namespace {
// Owner of every catalogue set ever published. Sets are never freed, which
// is what lets readers hold a bare pointer or reference while the GUI
// thread publishes a newer set.
template <typename Set>
class CatalogueStore
{
public:
    Set const* current() const { return published.load(std::memory_order_acquire); }

    void publish(std::unique_ptr<Set> set)
    {
        QMutexLocker locker(&writer_lock);
        Set const* fresh = set.get();
        kept.push_back(std::move(set));
        published.store(fresh, std::memory_order_release);
    }

private:
    const Set empty_set{};
    std::atomic<Set const*> published{&empty_set};
    QMutex writer_lock;
    std::vector<std::unique_ptr<Set>> kept;
};

// The stores are never destroyed, so a lookup made while other statics are
// torn down at exit still finds a set.
CatalogueStore<ActuatorProtocol::ParamCatalogues>& param_store()
{
    static auto* store = new CatalogueStore<ActuatorProtocol::ParamCatalogues>;
    return *store;
}

CatalogueStore<ActuatorProtocol::ErrorCatalogues>& error_store()
{
    static auto* store = new CatalogueStore<ActuatorProtocol::ErrorCatalogues>;
    return *store;
}

// The detailed configuration window names its rows with these labels; each
// row finds its choices under the key beside it. Keys are spelled as the
// data file stores them.
struct ConfigLabel
{
    char const* label;
    char const* key;
};

const ConfigLabel config_labels[] = {
    {QT_TRANSLATE_NOOP("QObject", "方向"), "Dirction"},
    {QT_TRANSLATE_NOOP("QObject", "FOC传感器类型"), "SensorType"},
    {QT_TRANSLATE_NOOP("QObject", "出轴传感器类型"), "SensorType"},
    {QT_TRANSLATE_NOOP("QObject", "FOC传感器是否反向"), "SensorIsReversal"},
    {QT_TRANSLATE_NOOP("QObject", "出轴传感器是否反向"), "SensorIsReversal"},
    {QT_TRANSLATE_NOOP("QObject", "控制模式"), "CtrlMode"},
    {QT_TRANSLATE_NOOP("QObject", "FOC角度源选择"), "FocThetaSorce"},
    {QT_TRANSLATE_NOOP("QObject", "摩擦补偿使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "负载转矩补偿"), "whetherornot"},
    {QT_TRANSLATE_NOOP("QObject", "齿槽转矩补偿使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "输出轴编码器使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "是否为中央对齐模式"), "whetherornot"},
    {QT_TRANSLATE_NOOP("QObject", "绕组NTC启用标志"), "CoilNtcType"},
    {QT_TRANSLATE_NOOP("QObject", "软限位使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "预驱类型"), "GateDriverType"},
};

// A JSON document, or an error already reported. An array root reads as an
// empty object: every catalogue of that file then becomes empty.
bool parse_data_file(QByteArray const& content, QJsonObject& root)
{
    QJsonParseError error{};
    const QJsonDocument doc = read_json_document(content, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << "json parse error";
        return false;
    }
    root = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}
} // namespace

ActuatorProtocol::ParamCatalogues const* ActuatorProtocol::ParamCatalogues::current()
{
    return param_store().current();
}

ActuatorProtocol::ErrorCatalogues const* ActuatorProtocol::ErrorCatalogues::current()
{
    return error_store().current();
}

bool ActuatorProtocol::datafile_init(QByteArray const& content)
{
    QJsonObject root;
    if (!parse_data_file(content, root))
        return false;
    load_param_catalogues(root);
    return true;
}

void ActuatorProtocol::load_param_catalogues(QJsonObject const& root)
{
    auto set = std::make_unique<ParamCatalogues>();
    set->actuator_type_json = root.value(QStringLiteral("ActuatorType")).toObject();
    const QJsonObject param = root.value(QStringLiteral("Param")).toObject();
    set->motor_type_json = param.value(QStringLiteral("MotorType")).toObject();
    set->motor_hardware_type_json = param.value(QStringLiteral("MotorHardwareType")).toObject();
    set->actuator_comm_hardware_type_json = param.value(QStringLiteral("ActuatorCommHardwareType")).toObject();
    set->actuator_direction_json = param.value(QStringLiteral("ActuatorDirection")).toObject();
    set->motor_direction_json = param.value(QStringLiteral("MotorDirection")).toObject();
    set->v3_config_json = root.value(QStringLiteral("V3_config")).toObject();
    set->v3_actuator_type_json = root.value(QStringLiteral("V3_ActuatorType")).toObject();
    set->sn_check_condition_json = root.value(QStringLiteral("sn_check_condition")).toObject();

    for (ConfigLabel const& entry : config_labels) {
        const QString label = QCoreApplication::translate("QObject", entry.label);
        if (!set->config_map.contains(label))
            set->config_map.insert(label, QString::fromLatin1(entry.key));
    }

    param_store().publish(std::move(set));
}

bool ActuatorProtocol::error_code_init(QByteArray const& content)
{
    QJsonObject root;
    if (!parse_data_file(content, root))
        return false;

    auto set = std::make_unique<ErrorCatalogues>();
    set->v2_error_json = root.value(QStringLiteral("v2_errcodes_map")).toObject();
    set->v3_error_json = root.value(QStringLiteral("v3_errcodes_map")).toObject();
    error_store().publish(std::move(set));
    return true;
}
