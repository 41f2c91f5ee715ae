#include "app/data_file_updater.h"
#include "link/name_lookup.h"

#include "protocol/actuator_protocol.h"
#include "common/json_reader.h"
#include "settings/app_settings.h"
#include "widgets/notify_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Load order at construction: the parameter file first, so that the version
// file and the others never see a catalogue from an older start.
constexpr DataFileUpdater::DataFile load_order[] = {
    DataFileUpdater::orx_ctrl_param, DataFileUpdater::orx_assistant_version, DataFileUpdater::robot_type_config,
    DataFileUpdater::error_code_parsing};

QByteArray& cache_of(DataFileUpdater::DataFile file)
{
    switch (file) {
    case DataFileUpdater::orx_assistant_version:
        return DataFileUpdater::ORX_Assistant_version_file;
    case DataFileUpdater::orx_ctrl_param:
        return DataFileUpdater::orx_ctrl_param_file;
    case DataFileUpdater::robot_type_config:
        return DataFileUpdater::robot_type_config_file;
    case DataFileUpdater::error_code_parsing:
        break;
    }
    return DataFileUpdater::error_code_parsing_file;
}

bool read_into_catalogue(DataFileUpdater::DataFile file, QByteArray const& data)
{
    switch (file) {
    case DataFileUpdater::orx_assistant_version:
        return AppSettings::version_file_init(data);
    case DataFileUpdater::orx_ctrl_param:
        return ActuatorProtocol::datafile_init(data);
    case DataFileUpdater::robot_type_config:
        if (DataFileUpdater::robot_type_reader)
            return DataFileUpdater::robot_type_reader(data);
        qDebug() << "robot_type_config: no reader installed";
        return true;
    case DataFileUpdater::error_code_parsing:
        break;
    }
    return ActuatorProtocol::error_code_init(data);
}

// Every data file and the index are JSON objects; anything else (an error
// page, a truncated body, an array) must never replace a good cached copy.
// The body is parsed here once; the object goes on to whoever needs it.
bool read_json_object(QByteArray const& body, QJsonObject& root)
{
    QJsonParseError error{};
    const QJsonDocument doc = read_json_document(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    root = doc.object();
    return true;
}

// One member a data file's reader takes: its path of object keys from the
// root ("Param/MotorType") and the JSON type the reader takes it as. A
// reader takes an absent member as an empty catalogue or an empty text (a
// publisher may drop a catalogue), so only a member of another type is
// unreadable.
struct member_t
{
    char const* path;
    QJsonValue::Type type;
};

// Per data file: its size limit and the members of the format its reader
// is written for (the version file for the settings window, the parameter
// and error-code files for the protocol's catalogues, the robot-type file
// for the self-check).
struct file_kind_t
{
    qint64 max_bytes;
    std::vector<member_t> members;
};

using Param = ActuatorProtocol::ParamCatalogues;
using Errors = ActuatorProtocol::ErrorCatalogues;

file_kind_t const& file_kind(DataFileUpdater::DataFile file)
{
    static const file_kind_t version{1024 * 1024,
                                     {{"help", QJsonValue::String},
                                      {"feedback", QJsonValue::String},
                                      {"ORX_Assistant_version", QJsonValue::Object},
                                      {"ORX_version", QJsonValue::Array},
                                      {"V3_ORX_version", QJsonValue::Array}}};
    static const file_kind_t param{4 * 1024 * 1024,
                                   {{"ActuatorType", QJsonValue::Object},
                                    {"Param", QJsonValue::Object},
                                    {"Param/MotorType", QJsonValue::Object},
                                    {"Param/MotorHardwareType", QJsonValue::Object},
                                    {"Param/ActuatorCommHardwareType", QJsonValue::Object},
                                    {"Param/ActuatorDirection", QJsonValue::Object},
                                    {"Param/MotorDirection", QJsonValue::Object},
                                    {"V3_config", QJsonValue::Object},
                                    {"V3_ActuatorType", QJsonValue::Object},
                                    {"sn_check_condition", QJsonValue::Object}}};
    static const file_kind_t robot{1024 * 1024, {{"robot_type", QJsonValue::Object}}};
    static const file_kind_t errors{1024 * 1024,
                                    {{"v2_errcodes_map", QJsonValue::Object}, {"v3_errcodes_map", QJsonValue::Object}}};
    switch (file) {
    case DataFileUpdater::orx_assistant_version:
        return version;
    case DataFileUpdater::orx_ctrl_param:
        return param;
    case DataFileUpdater::robot_type_config:
        return robot;
    case DataFileUpdater::error_code_parsing:
        break;
    }
    return errors;
}

// The deeper shape of the parameter and error-code files, where present: a
// type entry is an object whose "SubVersion", if any, is an object of
// entries; the values the pages show and the matching compares are of the
// type they read them as. What is absent the readers take as empty or 0.
// Members nobody reads are left alone, so a later format still passes.
// `where` names the first place that fails.
bool numbers_only(QJsonObject const& object)
{
    return std::all_of(object.constBegin(), object.constEnd(),
                       [](QJsonValue const& value) { return value.isDouble(); });
}

// Absent, or of the type the reader takes.
bool absent_or(QJsonValue const& value, QJsonValue::Type type)
{
    return value.isUndefined() || value.type() == type;
}

bool type_entries_fit(QJsonObject const& types, std::function<bool(QJsonObject const&)> const& entry_fits,
                      QString& where)
{
    for (auto type = types.constBegin(); type != types.constEnd(); ++type) {
        const QJsonValue sub_versions = type.value().toObject().value(QStringLiteral("SubVersion"));
        if (!type.value().isObject() || !absent_or(sub_versions, QJsonValue::Object)) {
            where = type.key() + QStringLiteral("/SubVersion");
            return false;
        }
        const QJsonObject subs = sub_versions.toObject();
        for (auto sub = subs.constBegin(); sub != subs.constEnd(); ++sub) {
            if (!sub.value().isObject() || !entry_fits(sub.value().toObject())) {
                where = type.key() + QLatin1Char('/') + sub.key();
                return false;
            }
        }
    }
    return true;
}

bool param_file_fits(QJsonObject const& root, QString& where)
{
    static char const* const enumerations[] = {"MotorType", "MotorHardwareType", "ActuatorCommHardwareType",
                                               "ActuatorDirection", "MotorDirection"};
    const QJsonObject param = root.value(QStringLiteral("Param")).toObject();
    for (char const* name : enumerations) {
        if (!numbers_only(param.value(QLatin1String(name)).toObject())) {
            where = QStringLiteral("Param/") + QLatin1String(name);
            return false;
        }
    }
    // What a sub-version stands for: the names of its codes and its limits.
    auto const configuration_fits = [](QJsonObject const& entry) {
        for (char const* name : enumerations) {
            if (!absent_or(entry.value(QLatin1String(name)), QJsonValue::String))
                return false;
        }
        for (char const* number : {"ActuatorReductionRatio", "MotorMaxSpeed", "MotorMaxAcceleration", "MotorMaxCurrent",
                                   "ActuatorCfgAbsFlag"}) {
            if (!absent_or(entry.value(QLatin1String(number)), QJsonValue::Double))
                return false;
        }
        return true;
    };
    if (!type_entries_fit(root.value(QStringLiteral("ActuatorType")).toObject(), configuration_fits, where)) {
        where.prepend(QStringLiteral("ActuatorType/"));
        return false;
    }
    // The preset walk judges each address itself; the pages take the name.
    auto const preset_fits = [](QJsonObject const& entry) {
        return absent_or(entry.value(QStringLiteral("filename")), QJsonValue::String);
    };
    if (!type_entries_fit(root.value(QStringLiteral("V3_ActuatorType")).toObject(), preset_fits, where)) {
        where.prepend(QStringLiteral("V3_ActuatorType/"));
        return false;
    }
    const QJsonObject keys = root.value(QStringLiteral("V3_config")).toObject();
    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key) {
        if (!key.value().isObject() || !numbers_only(key.value().toObject())) {
            where = QStringLiteral("V3_config/") + key.key();
            return false;
        }
    }
    // A serial's length is a count of characters, read as a whole number.
    const QJsonObject serials = root.value(QStringLiteral("sn_check_condition")).toObject();
    for (char const* serial : {"ORX_sn", "PCBA_sn", "gearbox_sn"}) {
        const QJsonValue rule = serials.value(QLatin1String(serial));
        const QJsonValue digits = rule.toObject().value(QStringLiteral("Digits"));
        bool const fits = absent_or(rule, QJsonValue::Object)
                          && (digits.isUndefined()
                              || (digits.isDouble() && digits.toDouble() >= 1
                                  && digits.toDouble() == std::floor(digits.toDouble())));
        if (!fits) {
            where = QStringLiteral("sn_check_condition/") + QLatin1String(serial) + QStringLiteral("/Digits");
            return false;
        }
    }
    return true;
}

// A bit mask as the error tables write it: hexadecimal, "0x" or not, 32 bits.
bool is_mask(QString const& key)
{
    const QString digits = key.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? key.mid(2) : key;
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    });
}

bool masks_fit(QJsonValue const& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject masks = value.toObject();
    for (auto mask = masks.constBegin(); mask != masks.constEnd(); ++mask) {
        if (!is_mask(mask.key()) || !mask.value().isString())
            return false;
    }
    return true;
}

bool error_file_fits(QJsonObject const& root, QString& where)
{
    for (char const* name : {"v2_errcodes_map", "v3_errcodes_map"}) {
        const QJsonObject positions = root.value(QLatin1String(name)).toObject();
        for (auto position = positions.constBegin(); position != positions.constEnd(); ++position) {
            bool decimal = !position.key().isEmpty();
            for (QChar const c : position.key())
                decimal = decimal && c.isDigit() && c.unicode() < 128;
            bool fits = decimal && (masks_fit(position.value()) || position.value().isArray());
            if (fits && position.value().isArray()) {
                // Level shape: objects keyed by the word's two low bits.
                for (QJsonValue const& element : position.value().toArray()) {
                    const QJsonObject levels = element.toObject();
                    fits = fits && element.isObject();
                    for (auto level = levels.constBegin(); level != levels.constEnd(); ++level) {
                        fits = fits && level.key().size() == 1 && level.key().at(0) >= QLatin1Char('0')
                               && level.key().at(0) <= QLatin1Char('3') && masks_fit(level.value());
                    }
                }
            }
            if (!fits) {
                where = QLatin1String(name) + QLatin1Char('/') + position.key();
                return false;
            }
        }
    }
    return true;
}

// Left alone, Qt asks for gzip and inflates each piece that arrives before
// the collector below can count it, so a small compressed answer would cost
// any amount of memory. Asked for plain bytes, Qt inflates nothing.
void ask_for_plain_bytes(QNetworkRequest& request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

bool is_regular_file(QString const& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString cache_path(QString const& name)
{
    return QStringLiteral("temp/") + name + QStringLiteral(".json");
}

QString versioned_path(DataFileUpdater::datafile_t const& record)
{
    return QStringLiteral("temp/") + record.file_name + QLatin1Char('_') + record.file_version
           + QStringLiteral(".json");
}

} // namespace

// Takes a reply's body as it arrives, up to a limit. The network layer reads
// no further than a small buffer ahead of it, so a server that keeps sending
// (or announces too much) costs at most the limit before it is cut off.
class BodyCollector : public QObject
{
public:
    BodyCollector(QNetworkReply* reply, qint64 limit)
        : QObject(reply)
        , reply(reply)
        , limit(limit)
    {
        setObjectName(object_name());
        reply->setReadBufferSize(64 * 1024);
        connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant length = this->reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > this->limit)
                cut_off();
        });
    }

    static QString object_name() { return QStringLiteral("orx_body_collector"); }

    void take()
    {
        if (too_large)
            return;
        body += reply->readAll();
        if (body.size() > limit)
            cut_off();
    }

    QNetworkReply* reply;
    const qint64 limit;
    QByteArray body;
    bool too_large = false;
    int deadline_ms = 0; // set when the overall deadline ended the request

private:
    void cut_off()
    {
        if (too_large)
            return;
        too_large = true;
        body.clear();
        body.squeeze();
        reply->abort();
    }
};

namespace {

// The attempt at one address ended before any answer came, in a way a
// connect takes as that address being dead: refused, unreachable, or silent
// for the silence rule (not cut off by its overall deadline).
bool never_reached(QNetworkReply* reply)
{
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    auto* collector = static_cast<BodyCollector*>(
        reply->findChild<QObject*>(BodyCollector::object_name(), Qt::FindDirectChildrenOnly));
    if (collector && collector->deadline_ms > 0)
        return false;
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

} // namespace

DataFileUpdater::DataFileUpdater(QString const& base_url_arg)
    : base_url(base_url_arg)
{
    state = 0;
    datafiles[orx_assistant_version].file_name = QStringLiteral("ORX_Assistant_version");
    datafiles[orx_ctrl_param].file_name = QStringLiteral("orx_ctrl_param");
    datafiles[robot_type_config].file_name = QStringLiteral("robot_type_config");
    datafiles[error_code_parsing].file_name = QStringLiteral("error_code_parsing");
    restart_needed = false;

    for (const DataFile file : load_order) {
        const QString path = cache_path(datafiles[file].file_name);
        switch (AppSettings::read_file(path, max_file_bytes(file), cache_of(file))) {
        case AppSettings::FileRead::read:
            qDebug() << "data file" << path << "read from the cache";
            datafiles[file].cache_unreadable = !read_into_catalogue(file, cache_of(file));
            break;
        case AppSettings::FileRead::missing:
            // The first start, or no server yet: nothing is wrong.
            qDebug() << "data file" << path << "not cached yet";
            break;
        case AppSettings::FileRead::failed:
        case AppSettings::FileRead::too_large:
            datafiles[file].cache_unreadable = true;
            break;
        }
        if (datafiles[file].cache_unreadable)
            qDebug() << "data file" << path << "cannot be read: it is fetched again at the next check";
    }

    timer.setInterval(500);
    connect(&timer, &QTimer::timeout, this, [this] { step(); });
}

DataFileUpdater::~DataFileUpdater()
{
    // The managers abort their replies while they are destroyed; no handler
    // may run on a half-destroyed updater.
    timer.stop();
    for (QNetworkReply* reply : {data_reply, preset_reply}) {
        if (reply)
            disconnect(reply, nullptr, this, nullptr);
    }
}

QString DataFileUpdater::default_base_url()
{
    return AppSettings::cloud_data_url();
}

void DataFileUpdater::start()
{
    // Said once a start, here where the toasts have somewhere to go.
    for (datafile_t const& record : datafiles) {
        if (record.cache_unreadable && notify_manager)
            notify_manager->notify(tr("数据文件无法读取"),
                                   tr("%1 将重新下载").arg(QFileInfo(cache_path(record.file_name)).fileName()),
                                   QVariantMap());
    }
    if (base_url.isEmpty()) {
        qDebug() << "no cloud server configured: data files are taken from the cache only";
        state = -1;
        return;
    }
    timer.start();
}

void DataFileUpdater::step()
{
    switch (state) {
    case 0:
        state = 11;
        break;
    case 11:
        state = 12;
        download_rootdata();
        break;
    case 13:
        state = 21;
        parse_rootdata();
        break;
    case 21:
        if (datafiles[orx_assistant_version].up_to_date) {
            state = 23;
        } else {
            state = 22;
            update_orx_assistant_version();
        }
        break;
    case 23:
        if (datafiles[orx_ctrl_param].up_to_date) {
            state = 33;
        } else {
            state = 32;
            update_orx_ctrl_param();
        }
        break;
    case 33:
        state = 41;
        break;
    case 41:
        if (datafiles[robot_type_config].up_to_date) {
            state = 43;
        } else {
            state = 42;
            update_robot_type_config();
        }
        break;
    case 43:
        state = 51;
        break;
    case 51:
        if (datafiles[error_code_parsing].up_to_date) {
            state = 53;
        } else {
            state = 52;
            update_error_code_parsing();
        }
        break;
    case 53:
        state = -1;
        break;
    case -1:
        timer.stop();
        if (restart_needed)
            request_restart();
        break;
    default:
        break; // a request is in flight
    }
}

void DataFileUpdater::send_data_request(QUrl const& url, qint64 limit, int deadline_ms,
                                        void (DataFileUpdater::*handler)())
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transfer_timeout_ms);
    ask_for_plain_bytes(request);
    // A redirect is an answer we do not cache; following it could land on
    // any host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    get_by_address(
        data_manager, request,
        [this, limit, deadline_ms](QNetworkReply* reply) {
            data_reply = reply;
            if (reply)
                limit_body(data_reply, limit, deadline_ms);
        },
        [this, handler] { (this->*handler)(); });
}

void DataFileUpdater::get_by_address(QNetworkAccessManager& manager, QNetworkRequest const& request,
                                     std::function<void(QNetworkReply*)> const& issued,
                                     std::function<void()> const& finished)
{
    QUrl const url = request.url();
    look_up_host(url.host(), this,
                 [this, &manager, request, url, issued, finished](QList<QHostAddress> const& addresses) {
                     if (addresses.isEmpty()) {
                         qDebug() << "请求错误:"
                                  << "no address for" << url.host();
                         issued(nullptr);
                         finished();
                         return;
                     }
                     get_at(manager, request, addresses, 0, issued, finished);
                 });
}

void DataFileUpdater::get_at(QNetworkAccessManager& manager, QNetworkRequest const& request,
                             QList<QHostAddress> const& addresses, int index,
                             std::function<void(QNetworkReply*)> const& issued, std::function<void()> const& finished)
{
    QUrl const url = request.url();
    QNetworkRequest by_address = request;
    by_address.setUrl(url_at_address(url, addresses.at(index)));
    if (by_address.url().host() != url.host()) {
        // Asked by its name still: the server's virtual host and its
        // certificate are the name's.
        QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
        if (url.port() >= 0)
            host += ':' + QByteArray::number(url.port());
        by_address.setRawHeader("Host", host);
        by_address.setPeerVerifyName(url.host());
    }
    QNetworkReply* reply = manager.get(by_address);
    issued(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, &manager, request, addresses, index, issued, finished, reply] {
                if (index + 1 < addresses.size() && never_reached(reply)) {
                    qDebug() << "no answer at" << addresses.at(index).toString() << "(" << reply->errorString()
                             << "): trying" << addresses.at(index + 1).toString();
                    reply->deleteLater();
                    get_at(manager, request, addresses, index + 1, issued, finished);
                    return;
                }
                finished();
            });
}

void DataFileUpdater::download_rootdata()
{
    send_data_request(QUrl(base_url + QStringLiteral("/root_data.json")), max_index_bytes, index_deadline_ms,
                      &DataFileUpdater::rootdata_finished);
}

void DataFileUpdater::request_data_file(DataFile file)
{
    static void (DataFileUpdater::*const handlers[])() = {
        &DataFileUpdater::orx_assistant_version_finished, &DataFileUpdater::orx_ctrl_param_finished,
        &DataFileUpdater::robot_type_config_finished, &DataFileUpdater::error_code_parsing_finished};
    datafile_t const& record = datafiles[file];
    send_data_request(QUrl(base_url + QLatin1Char('/') + record.file_name + QLatin1Char('_') + record.file_version
                           + QStringLiteral(".json")),
                      max_file_bytes(file), file_deadline_ms, handlers[file]);
}

void DataFileUpdater::update_orx_assistant_version()
{
    request_data_file(orx_assistant_version);
}
void DataFileUpdater::update_orx_ctrl_param()
{
    request_data_file(orx_ctrl_param);
}
void DataFileUpdater::update_robot_type_config()
{
    request_data_file(robot_type_config);
}
void DataFileUpdater::update_error_code_parsing()
{
    request_data_file(error_code_parsing);
}

void DataFileUpdater::limit_body(QNetworkReply* reply, qint64 limit, int deadline_ms)
{
    auto* collector = new BodyCollector(reply, limit);
    auto* deadline = new QTimer(collector);
    deadline->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the deadline is a promise.
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, collector, [collector, deadline_ms] {
        collector->deadline_ms = deadline_ms;
        collector->reply->abort();
    });
    deadline->start(deadline_ms);
}

qint64 DataFileUpdater::max_file_bytes(DataFile file)
{
    return file_kind(file).max_bytes;
}

bool DataFileUpdater::has_readers_shape(DataFile file, QJsonObject const& root)
{
    for (member_t const& member : file_kind(file).members) {
        QJsonValue value = root;
        for (QString const& key : QString::fromLatin1(member.path).split(QLatin1Char('/')))
            value = value.toObject().value(key);
        if (!absent_or(value, member.type)) {
            qDebug() << "data file with" << member.path << "not as its reader takes it";
            return false;
        }
    }
    QString where;
    bool const fits = file == orx_ctrl_param       ? param_file_fits(root, where)
                      : file == error_code_parsing ? error_file_fits(root, where)
                                                   : true;
    if (!fits)
        qDebug() << "data file with" << where << "not as its readers take it";
    return fits;
}

bool DataFileUpdater::take_reply(QNetworkReply* reply, QByteArray& body, QString* reason)
{
    auto const fail = [reason](QString const& text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (!reply)
        return fail(tr("找不到服务器"));
    // Found by its name: the collector has no meta-object of its own.
    auto* collector = static_cast<BodyCollector*>(
        reply->findChild<QObject*>(BodyCollector::object_name(), Qt::FindDirectChildrenOnly));
    if (collector)
        collector->take();
    if (collector && collector->deadline_ms > 0) {
        qDebug() << "请求错误:"
                 << "no complete answer within" << collector->deadline_ms << "ms:" << reply->url().toString();
        return fail(tr("%1 秒内没有下载完").arg(collector->deadline_ms / 1000));
    }
    if (collector && collector->too_large) {
        qDebug() << "请求错误:"
                 << "answer larger than" << collector->limit << "bytes, aborted:" << reply->url().toString();
        return fail(tr("超过 %1 KiB 上限").arg(collector->limit / 1024));
    }
    QVariant const status_attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    int const status = status_attribute.toInt();
    if (status_attribute.isValid() && status != 200) {
        qDebug() << "请求错误:"
                 << "HTTP status" << status << reply->url().toString();
        if (status >= 300 && status < 400)
            return fail(tr("服务器转到别处 (HTTP %1)，未跟随").arg(status));
        return fail(tr("服务器回答 HTTP %1").arg(status));
    }
    if (reply->error() != QNetworkReply::NoError) {
        bool const silent = reply->error() == QNetworkReply::OperationCanceledError;
        if (silent)
            qDebug() << "请求错误:" << reply->errorString() << "(no answer within" << transfer_timeout_ms << "ms)";
        else
            qDebug() << "请求错误:" << reply->errorString();
        // The answer had begun: it ended before its end.
        if (status_attribute.isValid())
            return fail(tr("下载不完整"));
        return fail(silent ? tr("服务器没有回答") : tr("无法连接服务器"));
    }
    if (status != 200) {
        qDebug() << "请求错误:"
                 << "HTTP status" << status << reply->url().toString();
        return fail(tr("服务器回答 HTTP %1").arg(status));
    }
    body = collector ? collector->body : reply->readAll();
    return true;
}

void DataFileUpdater::release_data_reply()
{
    if (data_reply)
        data_reply->deleteLater();
    data_reply = nullptr;
}

void DataFileUpdater::advance_from(int waiting_state)
{
    if (state == waiting_state)
        state = waiting_state + 1;
}

void DataFileUpdater::rootdata_finished()
{
    QByteArray body;
    QJsonObject root;
    if (take_reply(data_reply, body)) {
        if (!read_json_object(body, root)) {
            qDebug() << "root_data.json is no JSON object; the cached index stays";
        } else {
            AppSettings::make_folder(QStringLiteral("temp"));
            if (save(QStringLiteral("temp/root_data.json"), body))
                qDebug() << "root_data下载成功";
        }
    }
    release_data_reply();
    advance_from(12);
}

void DataFileUpdater::datafile_finished(DataFile file, int waiting_state)
{
    datafile_t const& record = datafiles[file];
    QByteArray body;
    QJsonObject root;
    QString failure;
    bool saved = false;
    if (!take_reply(data_reply, body, &failure)) {
        qDebug() << record.file_name << "not fetched; the cached copy stays";
    } else if (!read_json_object(body, root)) {
        qDebug() << record.file_name << "download is no JSON object; the cached copy stays";
        failure = tr("无法读取，未采用");
    } else if (!has_readers_shape(file, root)) {
        qDebug() << record.file_name << "download is not in its reader's format; the cached copy stays";
        failure = tr("无法读取，未采用");
    } else {
        AppSettings::make_folder(QStringLiteral("temp"));
        // The cache first, its versioned copy second: the versioned copy is
        // what says the cache is current, so the program ended between the
        // two leaves a new cache the next start fetches again, never an old
        // one taken for the announced version.
        const QString versioned = versioned_path(record);
        // A failure names the version fetched, whichever of the two it was.
        if (save(cache_path(record.file_name), body, versioned)) {
            if (save(versioned, body)) {
                saved = true;
                restart_needed = true;
                announce_update();
            }
            // Else the new cache stays without its versioned copy: the next
            // start asks for the version again.
        }
    }
    release_data_reply();
    // Each file is asked for once per start, so this says it once. Without
    // any index the files are asked for under no version, announced by
    // nobody: a first start without the server stays quiet.
    if (!failure.isEmpty() && index_read && notify_manager)
        notify_manager->notify(record.file_name + QLatin1Char('_') + record.file_version + QStringLiteral(".json"),
                               failure, QVariantMap());
    if (file == orx_ctrl_param && saved) {
        orx_ctrl_param_file = body;
        // The machine waits in its state until the presets are in.
        update_v3_config_param(root);
        return;
    }
    advance_from(waiting_state);
}

void DataFileUpdater::orx_assistant_version_finished()
{
    datafile_finished(orx_assistant_version, 22);
}
void DataFileUpdater::orx_ctrl_param_finished()
{
    datafile_finished(orx_ctrl_param, 32);
}
void DataFileUpdater::robot_type_config_finished()
{
    datafile_finished(robot_type_config, 42);
}
void DataFileUpdater::error_code_parsing_finished()
{
    datafile_finished(error_code_parsing, 52);
}

bool DataFileUpdater::is_safe_version(QString const& version)
{
    // The version becomes part of a cache file name and of a URL path: it
    // must not leave temp/ nor start a query.
    if (version.contains(QLatin1String("..")))
        return false;
    for (const QChar c : version) {
        const ushort u = c.unicode();
        bool const ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '-' || u == '_' || u == '+';
        if (!ok)
            return false;
    }
    return true;
}

void DataFileUpdater::parse_rootdata()
{
    QByteArray index;
    if (AppSettings::read_file(QStringLiteral("temp/root_data.json"), max_index_bytes, index)
        != AppSettings::FileRead::read)
        return;
    const QJsonObject root = read_json_document(index).object();
    index_read = true;

    auto check = [this](datafile_t& record, QString const& version, char const* present, char const* absent) {
        if (!is_safe_version(version)) {
            qDebug() << "root_data.json: version of" << record.file_name << "rejected:" << version;
            record.file_version.clear();
            record.up_to_date = true;
            return;
        }
        record.file_version = version;
        if (is_regular_file(versioned_path(record)) && !record.cache_unreadable) {
            record.up_to_date = true;
            qDebug() << present;
        } else {
            // Said once it is saved, or why it was not.
            record.up_to_date = false;
            qDebug() << absent;
        }
    };

    check(datafiles[orx_assistant_version], root.value(QStringLiteral("ORX_Assistant_version")).toString(),
          "ORX_Assistant_version存在，不需更新", "ORX_Assistant_version不存在");
    check(datafiles[orx_ctrl_param], root.value(QStringLiteral("orx_ctrl_param")).toString(),
          "orx_ctrl_param存在，不需更新", "orx_ctrl_param不存在");

    const QJsonValue robot = root.value(QStringLiteral("robot_type_config"));
    if (robot.isString()) {
        check(datafiles[robot_type_config], robot.toString(), "robot_type_config存在,不需更新",
              "robot_type_config不存在");
    } else {
        datafiles[robot_type_config].up_to_date = true;
        qDebug() << "root_data.json中robot_type_config不存在";
    }
    const QJsonValue error_codes = root.value(QStringLiteral("error_code_parsing"));
    if (error_codes.isString()) {
        check(datafiles[error_code_parsing], error_codes.toString(), "error_code_parsing存在,不需更新",
              "error_code_parsing不存在");
    } else {
        datafiles[error_code_parsing].up_to_date = true;
        qDebug() << "root_data.json中error_code_parsing不存在";
    }
}

bool DataFileUpdater::save(QString const& path, QByteArray const& data, QString const& named)
{
    if (AppSettings::write_file(path, data))
        return true;
    qDebug() << "无法保存文件" << path;
    if (notify_manager)
        notify_manager->notifyNotSaved(named.isEmpty() ? path : named);
    return false;
}

void DataFileUpdater::announce_update()
{
    if (notify_manager)
        notify_manager->notify(tr("警告,请重启"), tr("数据文件有更新"), QVariantMap());
}

void DataFileUpdater::update_v3_config_param(QJsonObject const& param_file)
{
    // The handler has parsed and saved the file: its object is loaded as it
    // stands, since parsing a large file again would stall the GUI twice.
    ActuatorProtocol::load_param_catalogues(param_file);

    preset_queue.clear();
    const QJsonObject types = ActuatorProtocol::v3_actuator_type_json;
    for (auto type = types.constBegin(); type != types.constEnd(); ++type) {
        const QJsonObject sub_versions = type.value().toObject().value(QStringLiteral("SubVersion")).toObject();
        for (auto sub = sub_versions.constBegin(); sub != sub_versions.constEnd(); ++sub) {
            const QJsonObject entry = sub.value().toObject();
            const QString filename = entry.value(QStringLiteral("filename")).toString();
            if (!AppSettings::is_bare_file_name(filename)) {
                qDebug() << "preset of" << type.key() << sub.key() << "skipped: not a bare file name:" << filename;
                continue;
            }
            if (is_regular_file(QStringLiteral("./v3_config/") + filename))
                continue;
            const QUrl url(entry.value(QStringLiteral("cloud_url")).toString(), QUrl::StrictMode);
            if (!AppSettings::is_web_url(url)) {
                qDebug() << "preset" << filename << "skipped: not an http or https address:" << url.toString();
                continue;
            }
            preset_queue.append({filename, url});
        }
    }
    presets_running = true;
    fetch_next_preset();
}

void DataFileUpdater::fetch_next_preset()
{
    if (preset_queue.isEmpty()) {
        presets_done();
        return;
    }
    preset_in_flight = preset_queue.takeFirst();
    QNetworkRequest request(preset_in_flight.url);
    request.setTransferTimeout(transfer_timeout_ms);
    ask_for_plain_bytes(request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    get_by_address(
        preset_manager, request,
        [this](QNetworkReply* reply) {
            preset_reply = reply;
            if (reply)
                limit_body(preset_reply, ActuatorProtocol::config_image_size, preset_deadline_ms);
        },
        [this] { preset_finished(); });
}

void DataFileUpdater::preset_finished()
{
    QByteArray body;
    if (take_reply(preset_reply, body)) {
        if (body.size() != ActuatorProtocol::config_image_size || !ActuatorProtocol::check_config_image(body)) {
            qDebug() << "preset" << preset_in_flight.filename << "rejected:" << body.size() << "bytes or a broken seal";
        } else {
            AppSettings::make_folder(QStringLiteral("v3_config"));
            save(QStringLiteral("v3_config/") + preset_in_flight.filename, body);
        }
    }
    if (preset_reply)
        preset_reply->deleteLater();
    preset_reply = nullptr;
    fetch_next_preset();
}

void DataFileUpdater::presets_done()
{
    bool const from_handler = presets_running;
    presets_running = false;
    if (from_handler)
        advance_from(32);
}

void DataFileUpdater::request_restart()
{
    QString const held_by = restart_hold ? restart_hold() : QString();
    if (!held_by.isEmpty()) {
        // Said when the wait begins, and again only when what it waits for
        // changes (the motion ended, but a recording runs).
        if (!restart_waiting || held_by != restart_waits_for) {
            restart_waiting = true;
            restart_waits_for = held_by;
            qDebug() << "new data files: the restart waits:" << held_by;
            if (notify_manager)
                notify_manager->notify(tr("等待重启"), held_by, QVariantMap());
        }
        QTimer::singleShot(restart_hold_poll_ms, this, [this] { request_restart(); });
        return;
    }
    restart_waiting = false;
    restart_waits_for.clear();
    if (restart_seam)
        restart_seam();
    else
        QCoreApplication::exit(restart_exit_code);
}
