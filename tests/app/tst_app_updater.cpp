// Data-file updater against a cloud file server on loopback: cache loading,
// the run from the index to the restart, presets, and every answer that must
// never reach the cache.
#include "common/json_reader.h"
#include "gzip_answer.h"
#include "protocol/actuator_protocol.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "widgets/kit_resources.h"
#include "app/data_file_updater.h"
#include "busy_on_signal.h"
#include "callgrind_counts.h"
#include "http_stand_in.h"
#include "hostile_http.h"
#include "control_timer.h"
#include "sanitizer.h"
#include "small_disk.h"
#include "test_helpers.h"
#include "dead_resolver.h"

#include <httplib.h>
#include <valgrind/callgrind.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <sys/inotify.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

const QString fixture_dir = QStringLiteral(ORX_TEST_DATA_DIR "/cloud");
const QString data_path = QStringLiteral("/tool/ORX_Assistant");

bool write_file(QString const& path, QByteArray const& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(data) == data.size();
}

bool copy_tree(QString const& from, QString const& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        if (!QFile::copy(src, dst))
            return false;
    }
    return true;
}

// Plain-HTTP file server on 127.0.0.1 with an ephemeral port. It serves a
// copy of the fixture tree (JSON files with "@SERVER@" replaced by its own
// address) and can be told to answer a path in another way.
class CloudServer : public HttpStandIn
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray location;
        bool hang = false;
        bool endless = false; // a 200 answer whose body never ends
        bool gzip = false;    // the body is gzip bytes, sent as such whatever was asked
    };

    explicit CloudServer(QString const& root, QHostAddress const& host = QHostAddress(QHostAddress::LocalHost))
        : HttpStandIn(host, false)
        , root_dir(root)
    {
        server.Get(R"(.*)", [this](httplib::Request const& req, httplib::Response& res) { serve(req, res); });
        listen();
    }

    ~CloudServer() { stop(); }

    void stop()
    {
        stop_sending = true;
        HttpStandIn::stop();
    }

    QString base_url() const { return address() + data_path; }

    void answer(QString const& path, Answer const& a)
    {
        std::lock_guard<std::mutex> lock(mutex);
        overrides[path.toStdString()] = a;
    }
    // Every path not overridden gets this answer instead of its file.
    void answer_all(Answer const& a)
    {
        std::lock_guard<std::mutex> lock(mutex);
        everything = std::make_unique<Answer>(a);
    }

    // The bytes the server hands out for a fixture file.
    QByteArray served(QString const& path) const
    {
        QByteArray body = read_file(root_dir + path);
        if (path.endsWith(QLatin1String(".json")))
            body.replace("@SERVER@", address().toUtf8());
        return body;
    }

    // Bytes of endless bodies handed to the network so far.
    std::atomic<qint64> endless_sent{0};
    // An endless body has ended (its client went away, or the 1 GiB came).
    std::atomic<bool> endless_ended{false};

private:
    void serve(httplib::Request const& req, httplib::Response& res)
    {
        const QString path = QString::fromStdString(req.path);
        Answer a;
        bool special = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = overrides.find(req.path);
            if (it != overrides.end()) {
                a = it->second;
                special = true;
            } else if (everything) {
                a = *everything;
                special = true;
            }
        }
        if (special && a.hang) {
            // Never answers; released when the server stops.
            hold();
            res.status = 503;
            return;
        }
        if (!special) {
            if (path.contains(QLatin1String("..")) || !QFileInfo(root_dir + path).isFile()) {
                res.status = 404;
                res.set_content("<html><body>404 Not Found</body></html>", "text/html");
                return;
            }
            const QByteArray body = served(path);
            res.status = 200;
            res.set_content(body.toStdString(),
                            path.endsWith(QLatin1String(".json")) ? "application/json" : "application/octet-stream");
            return;
        }
        if (a.endless) {
            res.status = 200;
            // Stops only when the client goes away (or after 1 GiB, should
            // it never do so).
            res.set_chunked_content_provider(
                "application/json",
                [this, pace = std::make_shared<GigabitPace>()](size_t, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, ' ');
                    if (stop_sending || endless_sent > (qint64(1) << 30))
                        return false;
                    pace->before_sending(chunk.size());
                    if (!sink.write(chunk.data(), chunk.size()))
                        return false;
                    endless_sent += qint64(chunk.size());
                    return true;
                },
                [this](bool) { endless_ended = true; });
            return;
        }
        res.status = a.status;
        if (!a.location.isEmpty())
            res.set_header("Location", a.location.toStdString());
        if (a.gzip) {
            res.set_header("Content-Encoding", "gzip");
            // A type the server library never compresses itself.
            res.set_content(a.body.toStdString(), "application/octet-stream");
            return;
        }
        res.set_content(a.body.toStdString(), "text/html");
    }

    QString root_dir;
    mutable std::mutex mutex;
    std::atomic<bool> stop_sending{false};
    std::map<std::string, Answer> overrides;
    std::unique_ptr<Answer> everything;
};

int toast_count(NotifyManager const& m)
{
    return m.shownToasts().size() + m.queueLength();
}

QString data_file(QString const& name)
{
    return data_path + QLatin1Char('/') + name;
}

// The four data files as the updater's records name them, in its order.
const QStringList data_file_names{"ORX_Assistant_version", "orx_ctrl_param", "robot_type_config", "error_code_parsing"};

// A fixture data file with the members its reader takes (the fixture of
// each kind carries every one).
QByteArray fixture_data_file(DataFileUpdater::DataFile file)
{
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    return read_file(fixture_dir + data_path + QLatin1Char('/') + data_file_names.at(file) + QLatin1Char('_')
                     + QLatin1String(versions[file]) + QStringLiteral(".json"));
}

// The members each data file's reader takes, path of keys and type, as the
// formats of the four files describe them.
QList<QPair<QString, QJsonValue::Type>> readers_members(DataFileUpdater::DataFile file)
{
    switch (file) {
    case DataFileUpdater::orx_assistant_version:
        return {{"help", QJsonValue::String},
                {"feedback", QJsonValue::String},
                {"ORX_Assistant_version", QJsonValue::Object},
                {"ORX_version", QJsonValue::Array},
                {"V3_ORX_version", QJsonValue::Array}};
    case DataFileUpdater::orx_ctrl_param:
        return {{"ActuatorType", QJsonValue::Object},
                {"Param", QJsonValue::Object},
                {"Param/MotorType", QJsonValue::Object},
                {"Param/MotorHardwareType", QJsonValue::Object},
                {"Param/ActuatorCommHardwareType", QJsonValue::Object},
                {"Param/ActuatorDirection", QJsonValue::Object},
                {"Param/MotorDirection", QJsonValue::Object},
                {"V3_config", QJsonValue::Object},
                {"V3_ActuatorType", QJsonValue::Object},
                {"sn_check_condition", QJsonValue::Object}};
    case DataFileUpdater::robot_type_config:
        return {{"robot_type", QJsonValue::Object}};
    case DataFileUpdater::error_code_parsing:
        break;
    }
    return {{"v2_errcodes_map", QJsonValue::Object}, {"v3_errcodes_map", QJsonValue::Object}};
}

// `root` with the member at `path` replaced by `value` (removed when
// `value` is undefined).
QJsonObject with_member(QJsonObject root, QStringList const& path, QJsonValue const& value)
{
    if (path.size() == 1) {
        if (value.isUndefined())
            root.remove(path.first());
        else
            root.insert(path.first(), value);
        return root;
    }
    root.insert(path.first(), with_member(root.value(path.first()).toObject(), path.mid(1), value));
    return root;
}

// A value of another JSON type than `type`.
QJsonValue other_type(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Object:
        return QJsonArray{QJsonObject()};
    case QJsonValue::Array:
        return QJsonObject{{"0", QJsonValue(1)}};
    case QJsonValue::String:
        return QJsonValue(7);
    default:
        break;
    }
    return QJsonValue(QStringLiteral("x"));
}

// Changes inside a data file's members: what the row is called, the member
// replaced (path and new value), and whether the readers can read the file
// so changed (a file that a cached copy does not contradict). What is
// absent or empty they read as empty or 0; a value of another type than
// they take it as they cannot read.
struct deep_change_t
{
    QString name;
    QStringList path;
    QJsonValue value;
    bool readable;
};

QList<deep_change_t> deep_changes(DataFileUpdater::DataFile file)
{
    const QJsonObject good_entry{{"ActuatorCfgAbsFlag", 1},        {"ActuatorCommHardwareType", "EthA"},
                                 {"ActuatorDirection", "Forward"}, {"ActuatorReductionRatio", 10},
                                 {"MotorDirection", "CW"},         {"MotorHardwareType", "HW-A"},
                                 {"MotorMaxAcceleration", 50000},  {"MotorMaxCurrent", 12.5},
                                 {"MotorMaxSpeed", 3000},          {"MotorType", "BLDC"}};
    auto const one_type = [](QJsonValue const& entry) {
        return QJsonObject{{"T", QJsonObject{{"SubVersion", QJsonObject{{"V", entry}}}}}};
    };
    QJsonObject entry_with_number_name = good_entry;
    entry_with_number_name.insert("MotorType", 1);
    QJsonObject entry_with_text_limit = good_entry;
    entry_with_text_limit.insert("MotorMaxSpeed", "3000");
    QJsonObject entry_without_flag = good_entry;
    entry_without_flag.remove("ActuatorCfgAbsFlag");
    QJsonObject entry_without_limits = good_entry;
    for (char const* key : {"MotorMaxSpeed", "MotorMaxAcceleration", "MotorMaxCurrent", "ActuatorReductionRatio"})
        entry_without_limits.remove(QLatin1String(key));
    QJsonObject entry_without_names = good_entry;
    entry_without_names.remove("MotorType");
    entry_without_names.remove("MotorDirection");
    switch (file) {
    case DataFileUpdater::orx_ctrl_param:
        return {
            {"with empty ActuatorType", {"ActuatorType"}, QJsonObject(), true},
            {"with a type entry that is no object", {"ActuatorType"}, QJsonObject{{"ORX-60", 5}}, false},
            {"with a type entry without SubVersion", {"ActuatorType"}, QJsonObject{{"ORX-60", QJsonObject()}}, true},
            {"with a SubVersion that is no object",
             {"ActuatorType"},
             QJsonObject{{"ORX-60", QJsonObject{{"SubVersion", QJsonArray{}}}}},
             false},
            {"with a sub-version that is no object", {"ActuatorType"}, one_type(QJsonArray{}), false},
            {"with a code name that is a number", {"ActuatorType"}, one_type(entry_with_number_name), false},
            {"with a limit that is text", {"ActuatorType"}, one_type(entry_with_text_limit), false},
            {"with a sub-version without its flag", {"ActuatorType"}, one_type(entry_without_flag), true},
            {"with a sub-version without its limits", {"ActuatorType"}, one_type(entry_without_limits), true},
            {"with a sub-version without code names", {"ActuatorType"}, one_type(entry_without_names), true},
            {"with an empty enumeration", {"Param", "MotorType"}, QJsonObject(), true},
            {"with an enumeration code that is text", {"Param", "MotorDirection"}, QJsonObject{{"CW", "1"}}, false},
            {"with empty V3_config", {"V3_config"}, QJsonObject(), true},
            {"with V3_config choices that are no object", {"V3_config", "CtrlMode"}, QJsonArray{1, 2}, false},
            {"with a V3_config choice that is text", {"V3_config", "Enable"}, QJsonObject{{"on", "1"}}, false},
            {"with empty V3_ActuatorType", {"V3_ActuatorType"}, QJsonObject(), true},
            {"with a V3 type entry that is no object", {"V3_ActuatorType", "ORX-V3-60"}, QJsonValue(5), false},
            {"with a preset without a file name",
             {"V3_ActuatorType"},
             one_type(QJsonObject{{"cloud_url", "http://127.0.0.1:1/x.bin"}}),
             true},
            {"with a preset file name that is a number",
             {"V3_ActuatorType"},
             one_type(QJsonObject{{"filename", 5}}),
             false},
            {"with empty sn_check_condition", {"sn_check_condition"}, QJsonObject(), true},
            {"with a serial rule without digits", {"sn_check_condition", "ORX_sn"}, QJsonObject(), true},
            {"with a serial rule that is no object", {"sn_check_condition", "ORX_sn"}, QJsonValue(16), false},
            {"with serial digits as text", {"sn_check_condition", "ORX_sn"}, QJsonObject{{"Digits", "16"}}, false},
        };
    case DataFileUpdater::error_code_parsing:
        return {
            {"with an empty v2 map", {"v2_errcodes_map"}, QJsonObject(), true},
            {"with an empty v3 map", {"v3_errcodes_map"}, QJsonObject(), true},
            {"with a position that is no number", {"v2_errcodes_map", "first"}, QJsonObject{{"0x1", "x"}}, false},
            {"with a position of another type", {"v2_errcodes_map", "1"}, QJsonValue("a text is no table"), false},
            {"with a mask that is not hexadecimal", {"v2_errcodes_map", "1"}, QJsonObject{{"zz", "x"}}, false},
            {"with a mask wider than a word", {"v2_errcodes_map", "1"}, QJsonObject{{"100000000", "x"}}, false},
            {"with a text that is a number", {"v2_errcodes_map", "1"}, QJsonObject{{"0x4", 4}}, false},
            {"with a level element that is no object", {"v3_errcodes_map", "1"}, QJsonArray{5}, false},
            {"with a level out of the two bits",
             {"v3_errcodes_map", "1"},
             QJsonArray{QJsonObject{{"4", QJsonObject{{"0x4", "x"}}}}},
             false},
        };
    default:
        break;
    }
    return {};
}

} // namespace

class TstAppUpdater : public QObject
{
    Q_OBJECT
private slots:
    void exit_not_held_by_a_name_lookup();
    void name_with_a_dead_first_address_data();
    void name_with_a_dead_first_address();
    void initTestCase();
    void init();
    void cleanup();

    void construction_loads_the_caches();
    void no_server_configured_only_loads_the_cache();
    void first_run_fetches_everything_and_restarts();
    void everything_cached_fetches_only_the_index();
    void index_variants_data();
    void index_variants();
    void first_start_without_network();
    void first_start_with_failing_server();
    void one_saved_one_failing_then_next_start();
    void bad_answers_never_reach_the_cache_data();
    void bad_answers_never_reach_the_cache();
    void index_failure_keeps_previous_index();
    void silent_server_times_out();
    void trickling_server_ends_at_the_deadline_data();
    void trickling_server_ends_at_the_deadline();
    void unsafe_versions_are_not_used();
    void preset_faults();
    void names_from_the_network_data();
    void names_from_the_network();
    void oversized_answers_are_cut_off_data();
    void oversized_answers_are_cut_off();
    void downloads_need_their_readers_shape_data();
    void downloads_need_their_readers_shape();
    void file_without_a_catalogue_taken_once_data();
    void file_without_a_catalogue_taken_once();
    void failed_download_says_why_data();
    void failed_download_says_why();
    void screenshots();
    void gzip_answers_held_to_their_caps_data();
    void gzip_answers_held_to_their_caps();
    void a_large_parameter_file_is_parsed_once();
    void restart_waits_while_held();
    void ended_between_the_two_copies_data();
    void ended_between_the_two_copies();
    void full_disk_keeps_the_cached_files_data();
    void full_disk_keeps_the_cached_files();
    void unreadable_cache_is_fetched_again_data();
    void unreadable_cache_is_fetched_again();
    void huge_cached_file_is_not_read();

private:
    void count_the_parse();
    // Runs the updater to its end; ticks are shortened, the sequence is not.
    bool run(DataFileUpdater& updater, int timeout_ms = 20000);
    void place_fixture_tree();

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<QTemporaryDir> served_root;
    std::unique_ptr<CloudServer> server;
    std::unique_ptr<NotifyManager> notify;
    QString old_cwd;
    int restarts = 0;
    QList<QByteArray> robot_reads;
};

void TstAppUpdater::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TstAppUpdater::init()
{
    old_cwd = QDir::currentPath();
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // Work one level down so that a name escaping the working directory
    // would still land inside the temporary tree, where the test sees it.
    QVERIFY(QDir(work->path()).mkpath(QStringLiteral("cwd")));
    QVERIFY(QDir::setCurrent(work->filePath(QStringLiteral("cwd"))));
    served_root = std::make_unique<QTemporaryDir>();
    QVERIFY(copy_tree(fixture_dir, served_root->path()));
    server = std::make_unique<CloudServer>(served_root->path());
    QVERIFY(server->port > 0);
    notify = std::make_unique<NotifyManager>();
    notify->setMaxCount(20);
    restarts = 0;
    robot_reads.clear();
    DataFileUpdater::restart_seam = [this] { ++restarts; };
    DataFileUpdater::robot_type_reader = [this](QByteArray const& data) {
        robot_reads << data;
        return true;
    };
}

void TstAppUpdater::cleanup()
{
    DataFileUpdater::restart_seam = nullptr;
    DataFileUpdater::robot_type_reader = nullptr;
    notify.reset();
    server.reset();
    QDir::setCurrent(old_cwd);
    served_root.reset();
    work.reset();
}

bool TstAppUpdater::run(DataFileUpdater& updater, int timeout_ms)
{
    updater.notify_manager = notify.get();
    updater.timer.setInterval(5);
    updater.start();
    QElapsedTimer clock;
    clock.start();
    while (!(updater.state == -1 && !updater.timer.isActive())) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

void TstAppUpdater::construction_loads_the_caches()
{
    const QStringList names{"ORX_Assistant_version_1.0.2", "orx_ctrl_param_2.1.0", "robot_type_config_1.0.0",
                            "error_code_parsing_1.3"};
    for (QString const& name : names) {
        const QString plain = name.left(name.lastIndexOf(QLatin1Char('_')));
        QVERIFY(write_file(QStringLiteral("temp/") + plain + QStringLiteral(".json"),
                           server->served(data_file(name + QStringLiteral(".json")))));
    }
    AppSettings::help_url.clear();
    DataFileUpdater updater(server->base_url());
    QCOMPARE(updater.state, 0);
    QVERIFY(!updater.timer.isActive());
    QCOMPARE(updater.timer.interval(), 500);
    QCOMPARE(DataFileUpdater::orx_ctrl_param_file, read_file(QStringLiteral("temp/orx_ctrl_param.json")));
    QCOMPARE(DataFileUpdater::robot_type_config_file, read_file(QStringLiteral("temp/robot_type_config.json")));
    QCOMPARE(robot_reads, QList<QByteArray>{DataFileUpdater::robot_type_config_file});
    QCOMPARE(AppSettings::help_url, QStringLiteral("https://help.example.org/orx_assistant"));
    QCOMPARE(AppSettings::v3_orx_version_json.size(), 2);
    QCOMPARE(ActuatorProtocol::v3_actuator_type_json.keys(), (QStringList{"ORX-V3-60", "ORX-V3-80"}));
    QVERIFY(ActuatorProtocol::v2_error_json.contains(QStringLiteral("0")));
    QCOMPARE(ActuatorProtocol::sn_check_condition_json.value(QStringLiteral("ORX_sn")).toObject().value("Digits"),
             QJsonValue(16));
    for (DataFileUpdater::datafile_t const& record : updater.datafiles) {
        QVERIFY(record.file_version.isEmpty());
        QVERIFY(!record.up_to_date);
    }
    QVERIFY(server->requests().isEmpty());

    // Nothing cached: every load fails quietly, the readers are not called.
    QDir(QStringLiteral("temp")).removeRecursively();
    robot_reads.clear();
    DataFileUpdater empty(server->base_url());
    QVERIFY(robot_reads.isEmpty());
}

void TstAppUpdater::no_server_configured_only_loads_the_cache()
{
    AppSettings::cloud_server.clear();
    QCOMPARE(DataFileUpdater::default_base_url(), QString());
    DataFileUpdater updater;
    QVERIFY(updater.base_url.isEmpty());
    updater.notify_manager = notify.get();
    updater.start();
    QCOMPARE(updater.state, -1);
    QVERIFY(!updater.timer.isActive());
    QVERIFY(wait_past(100));
    QCOMPARE(toast_count(*notify), 0);
    QCOMPARE(restarts, 0);
    QVERIFY(!QDir(QStringLiteral("temp")).exists());

    AppSettings::cloud_server = server->address();
    QCOMPARE(DataFileUpdater::default_base_url(), server->base_url());
    AppSettings::cloud_server.clear();
}

void TstAppUpdater::first_run_fetches_everything_and_restarts()
{
    // A preset already present is neither fetched nor touched.
    QVERIFY(write_file(QStringLiteral("v3_config/v3_60_b.bin"), "mine"));
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));

    QCOMPARE(server->requests(),
             (QStringList{data_file("root_data.json"), data_file("ORX_Assistant_version_1.0.2.json"),
                          data_file("orx_ctrl_param_2.1.0.json"), "/presets/v3_60_a.bin", "/presets/v3_80_standard.bin",
                          data_file("robot_type_config_1.0.0.json"), data_file("error_code_parsing_1.3.json")}));
    QCOMPARE(read_file(QStringLiteral("temp/root_data.json")), server->served(data_file("root_data.json")));
    for (QString const& name : {QStringLiteral("ORX_Assistant_version_1.0.2"), QStringLiteral("orx_ctrl_param_2.1.0"),
                                QStringLiteral("robot_type_config_1.0.0"), QStringLiteral("error_code_parsing_1.3")}) {
        const QByteArray body = server->served(data_file(name + QStringLiteral(".json")));
        const QString plain = name.left(name.lastIndexOf(QLatin1Char('_')));
        QCOMPARE(read_file(QStringLiteral("temp/") + name + QStringLiteral(".json")), body);
        QCOMPARE(read_file(QStringLiteral("temp/") + plain + QStringLiteral(".json")), body);
    }
    QCOMPARE(read_file(QStringLiteral("v3_config/v3_60_a.bin")),
             read_file(served_root->filePath(QStringLiteral("presets/v3_60_a.bin"))));
    QCOMPARE(read_file(QStringLiteral("v3_config/v3_80_standard.bin")),
             read_file(served_root->filePath(QStringLiteral("presets/v3_80_standard.bin"))));
    QCOMPARE(read_file(QStringLiteral("v3_config/v3_60_b.bin")), QByteArray("mine"));
    // The parameter catalogue is reloaded at once, the others at the next start.
    QCOMPARE(ActuatorProtocol::v3_actuator_type_json.keys(), (QStringList{"ORX-V3-60", "ORX-V3-80"}));
    QVERIFY(robot_reads.isEmpty());

    QCOMPARE(toast_count(*notify), 4);
    QCOMPARE(toast_texts(*notify).first(), QStringLiteral("警告,请重启|数据文件有更新"));
    QCOMPARE(restarts, 1);
    QVERIFY(updater.restart_needed);
    QCOMPARE(updater.datafiles[DataFileUpdater::orx_ctrl_param].file_version, QStringLiteral("2.1.0"));
}

void TstAppUpdater::everything_cached_fetches_only_the_index()
{
    for (QString const& name : {QStringLiteral("ORX_Assistant_version_1.0.2"), QStringLiteral("orx_ctrl_param_2.1.0"),
                                QStringLiteral("robot_type_config_1.0.0"), QStringLiteral("error_code_parsing_1.3")})
        QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral(".json"), "{}"));
    DataFileUpdater updater(server->base_url());
    QSignalSpy ticks(&updater.timer, &QTimer::timeout);
    QVERIFY(run(updater));
    QCOMPARE(server->requests(), QStringList{data_file("root_data.json")});
    // Eleven ticks from start to stop, plus those spent waiting for the index.
    QVERIFY(ticks.count() >= 11);
    QCOMPARE(toast_count(*notify), 0);
    QCOMPARE(restarts, 0);
    for (DataFileUpdater::datafile_t const& record : updater.datafiles)
        QVERIFY(record.up_to_date);
    QVERIFY(!QDir(QStringLiteral("v3_config")).exists());
}

void TstAppUpdater::index_variants_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<int>("toasts");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<QString>("version_of_robot");

    QTest::addRow("robot file missing") << QByteArray(
        R"({"ORX_Assistant_version": "1.0.2", "orx_ctrl_param": "2.1.0", "error_code_parsing": "1.3"})")
                                        << QStringList{"error_code_parsing_1.3.json"} << 1 << 1 << "";
    QTest::addRow("robot file as number")
        << QByteArray(R"({"ORX_Assistant_version": "1.0.2", "orx_ctrl_param": "2.1.0", "robot_type_config": 100,
                          "error_code_parsing": "1.3"})")
        << QStringList{"error_code_parsing_1.3.json"} << 1 << 1 << "";
    QTest::addRow("version file missing")
        << QByteArray(R"({"orx_ctrl_param": "2.1.0", "robot_type_config": "1.0.0", "error_code_parsing": "1.3"})")
        << QStringList{"ORX_Assistant_version_.json", "error_code_parsing_1.3.json"} << 2 << 1 << "1.0.0";
    QTest::addRow("error file as object")
        << QByteArray(R"({"ORX_Assistant_version": "1.0.2", "orx_ctrl_param": "2.1.0", "robot_type_config": "1.0.0",
                          "error_code_parsing": {"v": "1.3"}})")
        << QStringList{} << 0 << 0 << "1.0.0";
    QTest::addRow("not json") << QByteArray("<html>maintenance</html>") << QStringList{"ORX_Assistant_version_.json"}
                              << 1 << 0 << "";
}

void TstAppUpdater::index_variants()
{
    QFETCH(QByteArray, index);
    QFETCH(QStringList, requested);
    QFETCH(int, toasts);
    QFETCH(int, restarts);
    QFETCH(QString, version_of_robot);
    // Cached: the version file, the parameter file and the robot file.
    for (QString const& name : {QStringLiteral("ORX_Assistant_version_1.0.2"), QStringLiteral("orx_ctrl_param_2.1.0"),
                                QStringLiteral("robot_type_config_1.0.0")})
        QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral(".json"), "{}"));
    server->answer(data_file("root_data.json"), {200, index, {}, false});
    // A broken index is not cached, so the one already there is read.
    if (!index.startsWith('{'))
        QVERIFY(write_file(QStringLiteral("temp/root_data.json"), R"({"orx_ctrl_param": "2.1.0"})"));

    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QStringList expected{data_file("root_data.json")};
    for (QString const& name : requested)
        expected << data_file(name);
    QCOMPARE(server->requests(), expected);
    QCOMPARE(toast_count(*notify), toasts);
    QCOMPARE(this->restarts, restarts);
    QCOMPARE(updater.datafiles[DataFileUpdater::robot_type_config].file_version, version_of_robot);
    QVERIFY(updater.datafiles[DataFileUpdater::robot_type_config].up_to_date);
}

void TstAppUpdater::first_start_without_network()
{
    // A port nobody listens on any more.
    server->stop();
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCOMPARE(toast_count(*notify), 0);
    QCOMPARE(restarts, 0);
    QVERIFY(!QDir(QStringLiteral("temp")).exists());
    for (DataFileUpdater::datafile_t const& record : updater.datafiles) {
        QVERIFY(record.file_version.isEmpty());
        QVERIFY(!record.up_to_date);
    }
}

void TstAppUpdater::first_start_with_failing_server()
{
    server->answer_all({503, "<html>busy</html>", {}, false});
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCOMPARE(server->requests(), (QStringList{data_file("root_data.json"), data_file("ORX_Assistant_version_.json"),
                                              data_file("orx_ctrl_param_.json"), data_file("robot_type_config_.json"),
                                              data_file("error_code_parsing_.json")}));
    QCOMPARE(toast_count(*notify), 0);
    QCOMPARE(restarts, 0);
    QVERIFY(QDir(QStringLiteral("temp")).entryList(QDir::Files).isEmpty());
}

void TstAppUpdater::one_saved_one_failing_then_next_start()
{
    for (QString const& name : {QStringLiteral("ORX_Assistant_version_1.0.2"), QStringLiteral("orx_ctrl_param_2.1.0")})
        QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral(".json"), "{}"));
    server->answer(data_file("error_code_parsing_1.3.json"), {500, "<html>oops</html>", {}, false});
    {
        DataFileUpdater updater(server->base_url());
        QVERIFY(run(updater));
        // The saved one, and the failing one with why.
        QCOMPARE(toast_texts(*notify),
                 (QStringList{QStringLiteral("警告,请重启|数据文件有更新"),
                              QStringLiteral("error_code_parsing_1.3.json|服务器回答 HTTP 500")}));
        QCOMPARE(restarts, 1);
    }
    QVERIFY(QFile::exists(QStringLiteral("temp/robot_type_config_1.0.0.json")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/error_code_parsing_1.3.json")));
    QVERIFY(!QFile::exists(QStringLiteral("temp/error_code_parsing.json")));

    // After the restart only the failing one is announced and asked for.
    int const before = server->requests().size();
    restarts = 0;
    DataFileUpdater next(server->base_url());
    QVERIFY(run(next));
    QCOMPARE(server->requests().mid(before),
             (QStringList{data_file("root_data.json"), data_file("error_code_parsing_1.3.json")}));
    QCOMPARE(restarts, 0);
}

void TstAppUpdater::bad_answers_never_reach_the_cache_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    const QByteArray good = R"({"ActuatorType": {}})";
    QTest::addRow("redirect to a good file")
        << 302 << good << QByteArray("/tool/ORX_Assistant/orx_ctrl_param_2.1.0.json");
    QTest::addRow("moved permanently") << 301 << QByteArray() << QByteArray("http://127.0.0.1:1/x.json");
    QTest::addRow("server error page") << 500 << QByteArray("<html><body>Internal error</body></html>") << QByteArray();
    QTest::addRow("not found") << 404 << QByteArray("{}") << QByteArray();
    QTest::addRow("no content") << 204 << QByteArray() << QByteArray();
    QTest::addRow("ok with html") << 200 << QByteArray("<html><body>login</body></html>") << QByteArray();
    QTest::addRow("ok with truncated json") << 200 << QByteArray("{\"ActuatorType\": {\"ORX") << QByteArray();
    QTest::addRow("ok with json array") << 200 << QByteArray("[1, 2]") << QByteArray();
    QTest::addRow("ok with empty body") << 200 << QByteArray() << QByteArray();
}

void TstAppUpdater::bad_answers_never_reach_the_cache()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    const QByteArray old_param = R"({"V3_ActuatorType": {}, "old": true})";
    const QByteArray old_index = R"({"orx_ctrl_param": "1.0.0"})";
    QVERIFY(write_file(QStringLiteral("temp/orx_ctrl_param.json"), old_param));
    QVERIFY(write_file(QStringLiteral("temp/orx_ctrl_param_1.0.0.json"), old_param));
    QVERIFY(write_file(QStringLiteral("temp/ORX_Assistant_version_1.0.2.json"), "{}"));
    QVERIFY(write_file(QStringLiteral("temp/robot_type_config_1.0.0.json"), "{}"));
    QVERIFY(write_file(QStringLiteral("temp/error_code_parsing_1.3.json"), "{}"));
    QVERIFY(write_file(QStringLiteral("temp/root_data.json"), old_index));

    server->answer(data_file("orx_ctrl_param_2.1.0.json"), {status, body, location, false});
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QVERIFY(server->requests().contains(data_file("orx_ctrl_param_2.1.0.json")));
    QCOMPARE(read_file(QStringLiteral("temp/orx_ctrl_param.json")), old_param);
    QVERIFY(!QFile::exists(QStringLiteral("temp/orx_ctrl_param_2.1.0.json")));
    QCOMPARE(restarts, 0);
    QVERIFY(!updater.restart_needed);
    QVERIFY(!QDir(QStringLiteral("v3_config")).exists());

    // The same answers for the index leave the previous index in place.
    server->answer(data_file("root_data.json"), {status, body, location, false});
    DataFileUpdater again(server->base_url());
    QVERIFY(run(again));
    QCOMPARE(read_file(QStringLiteral("temp/root_data.json")), server->served(data_file("root_data.json")));
}

void TstAppUpdater::index_failure_keeps_previous_index()
{
    const QByteArray old_index = R"({"ORX_Assistant_version": "1.0.2", "orx_ctrl_param": "2.1.0"})";
    QVERIFY(write_file(QStringLiteral("temp/root_data.json"), old_index));
    QVERIFY(write_file(QStringLiteral("temp/orx_ctrl_param_2.1.0.json"), "{}"));
    server->answer(data_file("root_data.json"), {500, "<html>down</html>", {}, false});
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCOMPARE(read_file(QStringLiteral("temp/root_data.json")), old_index);
    // The previous index still announces the uncached version file.
    QCOMPARE(server->requests(),
             (QStringList{data_file("root_data.json"), data_file("ORX_Assistant_version_1.0.2.json")}));
    QCOMPARE(toast_count(*notify), 1);
    QCOMPARE(restarts, 1);
}

void TstAppUpdater::silent_server_times_out()
{
    server->answer_all({200, {}, {}, true});
    DataFileUpdater updater(server->base_url());
    updater.transfer_timeout_ms = 300;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run(updater, 15000));
    QVERIFY(clock.elapsed() < 10000);
    QCOMPARE(server->requests().size(), 5);
    QCOMPARE(restarts, 0);
    QVERIFY(!QDir(QStringLiteral("temp")).exists());
}

namespace {

QStringList debug_lines;
QtMessageHandler earlier_handler = nullptr;

void keep_debug_line(QtMsgType type, QMessageLogContext const& context, QString const& message)
{
    debug_lines << message;
    if (earlier_handler)
        earlier_handler(type, context, message);
}

} // namespace

void TstAppUpdater::trickling_server_ends_at_the_deadline_data()
{
    QTest::addColumn<QString>("trickled");
    QTest::addRow("index") << "/root_data.json";
    QTest::addRow("data file") << "/orx_ctrl_param_7.7.7.json";
    QTest::addRow("preset") << "/presets/slow.bin";
}

// A server that sends a byte every 40 ms never falls silent for the
// time-out; each request still ends at its deadline, the failure is said,
// and the updater goes on to its end.
void TstAppUpdater::trickling_server_ends_at_the_deadline()
{
    QFETCH(QString, trickled);
    QJsonObject param = QJsonDocument::fromJson(fixture_data_file(DataFileUpdater::orx_ctrl_param)).object();
    std::map<QByteArray, QByteArray> bodies;
    HostileHttp peer(QHostAddress(QHostAddress::LocalHost), [&bodies, trickled](HostileHttp::Peer& connection) {
        const QByteArray path = connection.request.split(' ').value(1);
        const auto it = bodies.find(path);
        QByteArray body = it == bodies.end() ? QByteArray() : it->second;
        bool const slow = path == trickled.toLatin1();
        // Trailing blanks keep a trickled JSON body going for minutes.
        if (slow && path.endsWith(".json"))
            body += QByteArray(8192, ' ');
        const QByteArray head = QByteArray(it == bodies.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK")
                                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        if (!connection.send(head))
            return;
        if (slow)
            connection.trickle(body, 40);
        else
            connection.send(body);
    });
    QVERIFY(peer.port > 0);
    param.insert(
        "V3_ActuatorType",
        QJsonObject{{"T", QJsonObject{{"SubVersion", QJsonObject{{"S", QJsonObject{
                                                                           {"filename", "slow.bin"},
                                                                           {"cloud_url", peer.url("/presets/slow.bin")},
                                                                       }}}}}}});
    bodies["/root_data.json"] = R"({"orx_ctrl_param": "7.7.7"})";
    bodies["/orx_ctrl_param_7.7.7.json"] = QJsonDocument(param).toJson();
    bodies["/presets/slow.bin"] = read_file(fixture_dir + QStringLiteral("/presets/v3_60_a.bin"));
    DataFileUpdater updater(peer.url(QString()));
    updater.transfer_timeout_ms = 1000;
    int const deadline_ms = 1500;
    updater.index_deadline_ms = deadline_ms;
    updater.file_deadline_ms = deadline_ms;
    updater.preset_deadline_ms = deadline_ms;
    debug_lines.clear();
    earlier_handler = qInstallMessageHandler(keep_debug_line);
    QElapsedTimer clock;
    clock.start();
    bool const ended = run(updater, 60000);
    qint64 const took = clock.elapsed();
    qInstallMessageHandler(earlier_handler);
    QVERIFY(ended);
    QVERIFY2(took >= deadline_ms, qPrintable(QString::number(took)));
    QCOMPARE(debug_lines.filter(QStringLiteral("no complete answer within 1500 ms")).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(peer.hung_up_count(), 1, 10000);
    QVERIFY(!QFile::exists(QStringLiteral("v3_config/slow.bin")));
    if (trickled == QLatin1String("/root_data.json"))
        QVERIFY(!QDir(QStringLiteral("temp")).exists());
}

void TstAppUpdater::unsafe_versions_are_not_used()
{
    server->answer(data_file("root_data.json"),
                   {200,
                    R"({"ORX_Assistant_version": "../../escape", "orx_ctrl_param": "1.0?x=1",
                        "robot_type_config": "a/b", "error_code_parsing": "1.3"})",
                    {},
                    false});
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCOMPARE(server->requests(), (QStringList{data_file("root_data.json"), data_file("error_code_parsing_1.3.json")}));
    QCOMPARE(toast_count(*notify), 1);
    QCOMPARE(restarts, 1);
    QDirIterator it(work->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY2(it.next().contains(QLatin1String("/cwd/temp/")), qPrintable(it.filePath()));
}

void TstAppUpdater::preset_faults()
{
    server->answer(data_file("root_data.json"), {200, R"({"orx_ctrl_param": "9.9.9"})", {}, false});
    QVERIFY(write_file(QStringLiteral("temp/ORX_Assistant_version_.json"), "{}"));
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    // Bare names and web addresses only; each fetched one after the other.
    QCOMPARE(server->requests(), (QStringList{data_file("root_data.json"), data_file("orx_ctrl_param_9.9.9.json"),
                                              "/presets/broken_seal.bin", "/presets/short.bin", "/presets/missing.bin",
                                              "/presets/v3_80_standard.bin"}));
    QCOMPARE(QDir(QStringLiteral("v3_config")).entryList(QDir::Files), QStringList{"v3_80_standard.bin"});
    QCOMPARE(read_file(QStringLiteral("v3_config/v3_80_standard.bin")),
             read_file(served_root->filePath(QStringLiteral("presets/v3_80_standard.bin"))));
    QVERIFY(ActuatorProtocol::check_config_image(read_file(QStringLiteral("v3_config/v3_80_standard.bin"))));
    QCOMPARE(restarts, 1);
    // Nothing escaped the working directory's own folders.
    QDirIterator it(work->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(path.contains(QLatin1String("/cwd/temp/")) || path.contains(QLatin1String("/cwd/v3_config/")),
                 qPrintable(path));
    }
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escape.bin")));
}

void TstAppUpdater::names_from_the_network_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("version_ok");
    QTest::addColumn<bool>("file_name_ok");
    QTest::addRow("dotted version") << "1.0.3" << true << true;
    QTest::addRow("empty") << "" << true << false;
    QTest::addRow("preset name") << "orx_v3_80-std+b.bin" << true << true;
    QTest::addRow("parent") << ".." << false << false;
    QTest::addRow("escape") << "../x" << false << false;
    QTest::addRow("sub folder") << "a/b" << false << false;
    QTest::addRow("backslash") << "a\\b" << false << false;
    QTest::addRow("drive") << "C:x" << false << false;
    QTest::addRow("absolute") << "/etc/passwd" << false << false;
    QTest::addRow("query") << "1.0?x=1" << false << true;
    QTest::addRow("fragment") << "1#2" << false << true;
    QTest::addRow("space") << "1 0" << false << true;
    QTest::addRow("dot") << "." << true << false;
}

void TstAppUpdater::names_from_the_network()
{
    QFETCH(QString, text);
    QFETCH(bool, version_ok);
    QFETCH(bool, file_name_ok);
    QCOMPARE(DataFileUpdater::is_safe_version(text), version_ok);
    QCOMPARE(AppSettings::is_bare_file_name(text), file_name_ok);
}

void TstAppUpdater::oversized_answers_are_cut_off_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("over_limit"); // body size minus the limit; -1: no end
    QTest::addColumn<QString>("cache_file");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QByteArray>("content");
    // Each kind's limit as its format lets it grow, not one for all.
    const QString index = data_file("root_data.json");
    const qint64 index_limit = 64 * 1024;
    QCOMPARE(DataFileUpdater::max_index_bytes, index_limit);
    const QByteArray index_body = R"({"orx_ctrl_param": "2.1.0"})";
    QTest::addRow("index at the limit") << index << index_limit << 0 << "temp/root_data.json" << true << index_body;
    QTest::addRow("index one byte over") << index << index_limit << 1 << "temp/root_data.json" << false << index_body;
    QTest::addRow("index without end") << index << index_limit << -1 << "temp/root_data.json" << false << index_body;
    const qint64 limits[] = {1024 * 1024, 4 * 1024 * 1024, 1024 * 1024, 1024 * 1024};
    char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    for (int f = 0; f < 4; ++f) {
        auto const file = DataFileUpdater::DataFile(f);
        QCOMPARE(DataFileUpdater::max_file_bytes(file), limits[f]);
        const QString name = data_file_names.at(f) + QLatin1Char('_') + QLatin1String(versions[f]) + ".json";
        const QString path = data_file(name);
        const QByteArray body = fixture_data_file(file);
        QTest::addRow("%s at the limit", qPrintable(data_file_names.at(f)))
            << path << limits[f] << 0 << "temp/" + name << true << body;
        QTest::addRow("%s one byte over", qPrintable(data_file_names.at(f)))
            << path << limits[f] << 1 << "temp/" + name << false << body;
    }
    QTest::addRow("data file without end") << data_file("orx_ctrl_param_2.1.0.json") << limits[1] << -1
                                           << "temp/orx_ctrl_param_2.1.0.json" << false << QByteArray();
}

void TstAppUpdater::oversized_answers_are_cut_off()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(int, over_limit);
    QFETCH(QString, cache_file);
    QFETCH(bool, kept);
    QFETCH(QByteArray, content);
    CloudServer::Answer answer;
    if (over_limit < 0) {
        answer.endless = true;
    } else {
        // A file of its kind padded to the size wanted.
        answer.body = content.replace("@SERVER@", server->address().toUtf8());
        answer.body += QByteArray(int(limit + over_limit - answer.body.size()), ' ');
    }
    server->answer(path, answer);

    DataFileUpdater updater(server->base_url());
    // Once the endless answer has begun, the GUI thread is held busy a
    // while, as a loaded machine may hold it: what Qt reads ahead of the
    // tool must hold the peer back meanwhile.
    constexpr qint64 flood_bytes = qint64(16) << 20;
    std::atomic<qint64> sent_while_held{-1};
    std::unique_ptr<BusyOnSignal> hold;
    if (answer.endless)
        hold = std::make_unique<BusyOnSignal>(
            "readyRead",
            [this, &sent_while_held] {
                QElapsedTimer held;
                held.start();
                while (server->endless_sent.load() < flood_bytes && held.elapsed() < 1000)
                    QThread::msleep(5);
                sent_while_held = server->endless_sent.load();
            },
            [this](QObject* caller) {
                return qobject_cast<QNetworkReply*>(caller) && server->endless_sent.load() > 0;
            });
    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    // Under a sanitizer's allocator the resident peak holds its quarantine
    // and shadow memory: the figure there is the heap in use, sampled
    // between the reader's turns.
    const qint64 heap_before_kib = sanitizer_heap_kib();
    qint64 heap_peak_kib = heap_before_kib;
    QTimer heap_sampler;
    heap_sampler.setInterval(1);
    connect(&heap_sampler, &QTimer::timeout, this,
            [&heap_peak_kib] { heap_peak_kib = std::max(heap_peak_kib, qint64(sanitizer_heap_kib())); });
    if (heap_before_kib >= 0)
        heap_sampler.start();
    QVERIFY(run(updater));
    heap_sampler.stop();
    hold.reset();
    if (answer.endless) {
        QVERIFY(sent_while_held.load() >= 0);
        qInfo("the peer had sent %lld bytes when the held thread went on", sent_while_held.load());
        QVERIFY2(sent_while_held.load() < flood_bytes, qPrintable(QString::number(sent_while_held.load())));
    }
    // Whatever the server sends, the process holds little more than the limit.
    if (heap_before_kib >= 0)
        QVERIFY2(
            heap_peak_kib - heap_before_kib < 48 * 1024,
            qPrintable(
                QStringLiteral("%1 kB of heap at the peak, %2 kB before").arg(heap_peak_kib).arg(heap_before_kib)));
    else if (peak_reset)
        QVERIFY2(
            process_memory_kib("VmHWM:") - before_kib < 48 * 1024,
            qPrintable(
                QStringLiteral("%1 kB at the peak, %2 kB before").arg(process_memory_kib("VmHWM:")).arg(before_kib)));
    QVERIFY(server->requests().contains(path));
    QCOMPARE(QFile::exists(cache_file), kept);
    if (kept)
        QCOMPARE(read_file(cache_file), answer.body);
    if (answer.endless) {
        // The connection was dropped: the server finds its client gone and
        // stops sending.
        QTRY_VERIFY_WITH_TIMEOUT(server->endless_sent > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(server->endless_ended.load(), 10000);
        const qint64 sent = server->endless_sent;
        // Cut off long before the server's own end at 1 GiB.
        QVERIFY2(sent < 512 * 1024 * 1024, qPrintable(QString::number(sent)));
    }
}

void TstAppUpdater::downloads_need_their_readers_shape_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QByteArray>("cached");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("kept");
    // The cached copy before the download: a whole file of its kind, whose
    // catalogues are all filled, or an empty one (nothing filled).
    const QByteArray nothing = "{}";
    for (int f = 0; f < 4; ++f) {
        auto const file = DataFileUpdater::DataFile(f);
        const QByteArray kind = data_file_names.at(f).toLatin1();
        char const* name = kind.constData();
        const QJsonObject whole = QJsonDocument::fromJson(fixture_data_file(file)).object();
        QVERIFY(!whole.isEmpty());
        const QByteArray filled = QJsonDocument(whole).toJson();
        auto const json = [](QJsonObject const& root) { return QJsonDocument(root).toJson(); };
        QTest::addRow("%s whole", name) << f << filled << json(whole) << true;
        // Members the reader does not know are no reason to refuse a file.
        QTest::addRow("%s with a member of a later format", name)
            << f << filled << json(with_member(whole, {"added_later"}, QJsonValue(1))) << true;
        for (auto const& member : readers_members(file)) {
            const QStringList path = member.first.split(QLatin1Char('/'));
            const QByteArray member_name = member.first.toLatin1();
            char const* m = member_name.constData();
            // Read as an empty catalogue (or text): taken, whatever the
            // cached copy fills (a publisher may drop a catalogue).
            bool const catalogue = member.second == QJsonValue::Object || member.second == QJsonValue::Array;
            QTest::addRow("%s without %s, nothing cached", name, m)
                << f << nothing << json(with_member(whole, path, QJsonValue::Undefined)) << true;
            QTest::addRow("%s without %s, cached filled", name, m)
                << f << filled << json(with_member(whole, path, QJsonValue::Undefined)) << true;
            if (catalogue) {
                const QJsonValue empty = member.second == QJsonValue::Object ? QJsonValue(QJsonObject())
                                                                             : QJsonValue(QJsonArray());
                QTest::addRow("%s with %s empty, nothing cached", name, m)
                    << f << nothing << json(with_member(whole, path, empty)) << true;
                QTest::addRow("%s with %s empty, cached filled", name, m)
                    << f << filled << json(with_member(whole, path, empty)) << true;
            }
            // Of another type, the reader cannot read it at all.
            QTest::addRow("%s with %s of another type", name, m)
                << f << nothing << json(with_member(whole, path, other_type(member.second))) << false;
        }
        // Deeper than the members: what the readers take inside them.
        for (deep_change_t const& change : deep_changes(file)) {
            QTest::addRow("%s %s", name, qPrintable(change.name))
                << f << nothing << json(with_member(whole, change.path, change.value)) << change.readable;
        }
        const QByteArray other = QByteArray(R"({"junk": ")") + QByteArray(200 * 1024, 'j') + QByteArray(R"("})");
        QTest::addRow("%s as some other object, nothing cached", name) << f << nothing << other << true;
        QTest::addRow("%s as some other object, cached filled", name) << f << filled << other << true;
        QTest::addRow("%s as an empty object, nothing cached", name) << f << nothing << QByteArray("{}") << true;
        QTest::addRow("%s as an empty object, cached filled", name) << f << filled << QByteArray("{}") << true;
        QTest::addRow("%s as an array", name) << f << nothing << QByteArray("[]") << false;
    }
}

// A download replaces the cached copy (and asks for a restart) only when its
// readers can read it; otherwise the catalogues keep what they had and a
// message names the file.
void TstAppUpdater::downloads_need_their_readers_shape()
{
    QFETCH(int, file);
    QFETCH(QByteArray, cached);
    QFETCH(QByteArray, body);
    QFETCH(bool, kept);
    const QString name = data_file_names.at(file);
    // The index announces one new version of this file; the others are cached.
    QJsonObject index;
    for (QString const& other : data_file_names) {
        index.insert(other, other == name ? QStringLiteral("7.7.7") : QStringLiteral("1.0"));
        if (other != name)
            QVERIFY(write_file(QStringLiteral("temp/") + other + QStringLiteral("_1.0.json"), "{}"));
    }
    QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral(".json"), cached));
    server->answer(data_file("root_data.json"), {200, QJsonDocument(index).toJson(), {}, false});
    server->answer(data_file(name + QStringLiteral("_7.7.7.json")), {200, body, {}, false});
    // The parameter catalogues as a start left them: from this cached copy,
    // or (another file's turn) marked, to see that only a new parameter
    // file changes them.
    const QByteArray marked = R"({"V3_ActuatorType": {"cached": {}}})";
    const QByteArray parameters = file == DataFileUpdater::orx_ctrl_param ? cached : marked;
    QVERIFY(ActuatorProtocol::datafile_init(parameters));

    DataFileUpdater updater(server->base_url());
    updater.notify_manager = notify.get();
    QVERIFY(run(updater));
    QVERIFY(server->requests().contains(data_file(name + QStringLiteral("_7.7.7.json"))));
    QCOMPARE(QFile::exists(QStringLiteral("temp/") + name + QStringLiteral("_7.7.7.json")), kept);
    QCOMPARE(read_file(QStringLiteral("temp/") + name + QStringLiteral(".json")), kept ? body : cached);
    QCOMPARE(restarts, kept ? 1 : 0);
    const QString refusal = QStringLiteral("%1_7.7.7.json|无法读取，未采用").arg(name);
    QCOMPARE(toast_texts(*notify).count(refusal), kept ? 0 : 1);
    // Only a new parameter file reaches its catalogue before the restart.
    const QStringList types = ActuatorProtocol::v3_actuator_type_json.keys();
    const QByteArray in_force = kept && file == DataFileUpdater::orx_ctrl_param ? body : parameters;
    QCOMPARE(types, QJsonDocument::fromJson(in_force).object().value("V3_ActuatorType").toObject().keys());
}

void TstAppUpdater::file_without_a_catalogue_taken_once_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("member");
    QTest::addRow("parameter file without V3_config") << int(DataFileUpdater::orx_ctrl_param) << "V3_config";
    QTest::addRow("parameter file without the serial checks")
        << int(DataFileUpdater::orx_ctrl_param) << "sn_check_condition";
    QTest::addRow("version file without the third-generation list")
        << int(DataFileUpdater::orx_assistant_version) << "V3_ORX_version";
    QTest::addRow("robot-type file without robot types") << int(DataFileUpdater::robot_type_config) << "robot_type";
    QTest::addRow("error-code file without the third-generation map")
        << int(DataFileUpdater::error_code_parsing) << "v3_errcodes_map";
}

// Everything cached and filled; the index announces a new version of one
// file, which leaves out a catalogue. It is taken, saved under its version
// and read at the next start, which asks for nothing but the index.
void TstAppUpdater::file_without_a_catalogue_taken_once()
{
    QFETCH(int, file);
    QFETCH(QString, member);
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    QJsonObject index;
    for (int f = 0; f < data_file_names.size(); ++f) {
        const QByteArray whole = server->served(
            data_file(QStringLiteral("%1_%2.json").arg(data_file_names[f], QLatin1String(versions[f]))));
        QVERIFY(
            write_file(QStringLiteral("temp/%1_%2.json").arg(data_file_names[f], QLatin1String(versions[f])), whole));
        QVERIFY(write_file(QStringLiteral("temp/") + data_file_names[f] + QStringLiteral(".json"), whole));
        index.insert(data_file_names[f], f == file ? QStringLiteral("9.9.10") : QLatin1String(versions[f]));
    }
    // No presets to fetch after a new parameter file.
    for (char const* preset : {"v3_60_a.bin", "v3_60_b.bin", "v3_80_standard.bin"})
        QVERIFY(write_file(QStringLiteral("v3_config/") + preset, "mine"));
    const QString name = data_file_names[file];
    const QString fetched = name + QStringLiteral("_9.9.10.json");
    QJsonObject root = QJsonDocument::fromJson(fixture_data_file(DataFileUpdater::DataFile(file))).object();
    QVERIFY(root.contains(member));
    root.remove(member);
    const QByteArray body = QJsonDocument(root).toJson();
    server->answer(data_file("root_data.json"), {200, QJsonDocument(index).toJson(), {}, false});
    server->answer(data_file(fetched), {200, body, {}, false});
    {
        DataFileUpdater updater(server->base_url());
        QVERIFY(ActuatorProtocol::v3_config_json.contains(QStringLiteral("CtrlMode")));
        QVERIFY(run(updater));
    }
    QCOMPARE(server->requests(), (QStringList{data_file("root_data.json"), data_file(fetched)}));
    QCOMPARE(read_file(QStringLiteral("temp/") + fetched), body);
    QCOMPARE(read_file(QStringLiteral("temp/") + name + QStringLiteral(".json")), body);
    QCOMPARE(restarts, 1);
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("警告,请重启|数据文件有更新")});

    // The next start reads it, and asks for nothing but the index.
    robot_reads.clear();
    DataFileUpdater next(server->base_url());
    if (file == DataFileUpdater::orx_ctrl_param && member == QLatin1String("V3_config"))
        QVERIFY(ActuatorProtocol::v3_config_json.isEmpty());
    if (file == DataFileUpdater::robot_type_config)
        QCOMPARE(robot_reads, QList<QByteArray>{body});
    for (DataFileUpdater::datafile_t const& record : next.datafiles)
        QVERIFY(!record.cache_unreadable);
    int const before = server->requests().size();
    notify = std::make_unique<NotifyManager>();
    QVERIFY(run(next));
    QCOMPARE(server->requests().mid(before), QStringList{data_file("root_data.json")});
    QCOMPARE(toast_texts(*notify), QStringList());
    QCOMPARE(restarts, 1);
}

namespace {

// An answer as a server writes it, closing the connection after it.
QByteArray http_answer(QByteArray const& status, QByteArray const& body, QByteArray const& headers = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers
           + "Connection: close\r\n\r\n" + body;
}

// A chunked body's chunk.
QByteArray chunk(QByteArray const& bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

void TstAppUpdater::failed_download_says_why_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hold");           // the connection stays open until the client ends it
    QTest::addColumn<QStringList>("reasons"); // either one is true
    // Qt now and then sends a request again, on a new connection, when the
    // connection closed in the middle of its answer.
    QTest::addColumn<bool>("qt_may_resend");
    const QByteArray good = fixture_data_file(DataFileUpdater::error_code_parsing);
    const QByteArray half = good.left(good.size() / 2);
    int const limit = int(DataFileUpdater::max_file_bytes(DataFileUpdater::error_code_parsing));
    QTest::addRow("not found") << http_answer("404 Not Found", "<html>404</html>") << false
                               << QStringList{"服务器回答 HTTP 404"} << false;
    QTest::addRow("found elsewhere") << http_answer("302 Found", "",
                                                    "Location: /tool/ORX_Assistant/error_code_parsing_1.3.json\r\n")
                                     << false << QStringList{"服务器转到别处 (HTTP 302)，未跟随"} << false;
    QTest::addRow("server error") << http_answer("500 Internal Server Error", "<html>oops</html>") << false
                                  << QStringList{"服务器回答 HTTP 500"} << false;
    QTest::addRow("cut short of its length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(good.size())
                      + "\r\nConnection: close\r\n\r\n" + half)
        << false << QStringList{"下载不完整"} << false;
    QTest::addRow("cut inside a chunk") << QByteArray(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunk(half)
        + QByteArray::number(good.size(), 16) + "\r\n" + half)
                                        << false
                                        // Qt now and then takes a chunked answer closed inside a chunk for a
                                        // whole one: the part that came then fails the reader's check.
                                        << QStringList{"下载不完整", "无法读取，未采用"} << true;
    QTest::addRow("over the limit, announced")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(limit + 1) + "\r\n\r\n") << true
        << QStringList{"超过 1024 KiB 上限"} << false;
    QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int sent = 0; sent <= limit; sent += 64 * 1024)
        chunks += chunk(QByteArray(64 * 1024, ' '));
    QTest::addRow("over the limit, in chunks") << chunks << true << QStringList{"超过 1024 KiB 上限"} << false;
    QTest::addRow("unreadable") << http_answer("200 OK", "[1, 2]") << false << QStringList{"无法读取，未采用"} << false;
    QTest::addRow("no answer") << QByteArray() << true << QStringList{"服务器没有回答"} << false;
}

// The index announces a new error-code file and the server fails it: at
// each start the user reads one message naming the file and why, never
// that data was updated; the cached copy stays and no restart is asked for.
void TstAppUpdater::failed_download_says_why()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, hold);
    QFETCH(QStringList, reasons);
    QFETCH(bool, qt_may_resend);
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    QJsonObject index;
    for (int f = 0; f < data_file_names.size(); ++f) {
        index.insert(data_file_names[f], QLatin1String(versions[f]));
        QVERIFY(
            write_file(QStringLiteral("temp/%1_%2.json").arg(data_file_names[f], QLatin1String(versions[f])), "{}"));
    }
    index.insert(QStringLiteral("error_code_parsing"), QStringLiteral("1.4"));
    const QByteArray cached = fixture_data_file(DataFileUpdater::error_code_parsing);
    QVERIFY(write_file(QStringLiteral("temp/error_code_parsing.json"), cached));
    const QByteArray index_answer = http_answer("200 OK", QJsonDocument(index).toJson());
    HostileHttp peer(QHostAddress(QHostAddress::LocalHost), [&](HostileHttp::Peer& client) {
        if (client.request.startsWith("GET /tool/ORX_Assistant/root_data.json ")) {
            client.send(index_answer);
            return;
        }
        if (!client.request.startsWith("GET /tool/ORX_Assistant/error_code_parsing_1.4.json "))
            return;
        if (!answer.isEmpty() && !client.send(answer))
            return;
        if (hold)
            client.pause(20000);
    });
    QVERIFY(peer.port > 0);
    int connections = 0;
    for (int start = 1; start <= 2; ++start) {
        notify = std::make_unique<NotifyManager>();
        notify->setMaxCount(20);
        DataFileUpdater updater(peer.url(QStringLiteral("/tool/ORX_Assistant")));
        updater.transfer_timeout_ms = 500;
        QVERIFY(run(updater));
        const QStringList toasts = toast_texts(*notify);
        QVERIFY2(toasts.size() == 1 && toasts.first().startsWith(QStringLiteral("error_code_parsing_1.4.json|"))
                     && reasons.contains(toasts.first().section(QLatin1Char('|'), 1)),
                 qPrintable(toasts.join(QLatin1Char('\n'))));
        QCOMPARE(read_file(QStringLiteral("temp/error_code_parsing.json")), cached);
        QVERIFY(!QFile::exists(QStringLiteral("temp/error_code_parsing_1.4.json")));
        QCOMPARE(restarts, 0);
        // The index and the file, each once: the updater itself never asks again.
        int const now = peer.accepted_count();
        QVERIFY2(now - connections == 2 || (qt_may_resend && now - connections == 3),
                 qPrintable(QStringLiteral("%1 connections at start %2").arg(now - connections).arg(start)));
        connections = now;
    }
}

// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb): the
// message that names a refused download, in Chinese and in English.
void TstAppUpdater::screenshots()
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
    QVERIFY(QDir().mkpath(out));
    init_translation_resources();
    QTranslator english;
    QVERIFY(english.load(QStringLiteral("://Language/linguist_en.qm")));
    notify->setDisplayTime(600000);
    notify->setNotifyWndSize(200, 70); // as the main window has them
    for (QString const& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        if (language == QLatin1String("en"))
            QCoreApplication::installTranslator(&english);
        QJsonObject index;
        for (QString const& name : data_file_names)
            index.insert(name,
                         name == QLatin1String("orx_ctrl_param") ? QStringLiteral("7.7.7") : QStringLiteral("1.0"));
        for (QString const& name : data_file_names)
            if (name != QLatin1String("orx_ctrl_param"))
                QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral("_1.0.json"), "{}"));
        server->answer(data_file("root_data.json"), {200, QJsonDocument(index).toJson(), {}, false});
        server->answer(data_file("orx_ctrl_param_7.7.7.json"), {200, "[]", {}, false});
        DataFileUpdater updater(server->base_url());
        updater.notify_manager = notify.get();
        QVERIFY(run(updater));
        auto const shown = notify->shownToasts();
        QVERIFY(!shown.isEmpty());
        QTest::qWait(400); // the toast fades in
        QVERIFY(shown.last()->grab().save(QDir(out).filePath("updater_download_refused_" + language + ".png")));
    }
    QCoreApplication::removeTranslator(&english);
}

void TstAppUpdater::gzip_answers_held_to_their_caps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addRow("index") << data_file("root_data.json");
    QTest::addRow("parameter file") << data_file("orx_ctrl_param_2.1.0.json");
    QTest::addRow("version file") << data_file("ORX_Assistant_version_1.0.2.json");
    QTest::addRow("preset") << "/presets/v3_60_a.bin";
}

// A server that answers gzip-compressed whatever it was asked: half a
// megabyte on the wire, 512 MiB once inflated. Every limit counts what the
// updater holds, so the answer costs no more than its wire bytes, and what
// came is no file of its kind.
void TstAppUpdater::gzip_answers_held_to_their_caps()
{
    QFETCH(QString, path);
    static const QByteArray bomb = gzip_of_zeros(qint64(512) << 20);
    QVERIFY(bomb.size() > 0 && bomb.size() < DataFileUpdater::max_file_bytes(DataFileUpdater::orx_ctrl_param));
    CloudServer::Answer answer;
    answer.body = bomb;
    answer.gzip = true;
    server->answer(path, answer);

    DataFileUpdater updater(server->base_url());
    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    QVERIFY(run(updater));
    const qint64 peak_kib = process_memory_kib(peak_reset ? "VmHWM:" : "VmRSS:");
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before_kib, peak_kib);
    QVERIFY2(peak_kib - before_kib < 48 * 1024,
             qPrintable(QStringLiteral("%1 kB at the peak, %2 kB before").arg(peak_kib).arg(before_kib)));
    QVERIFY(server->requests().contains(path));
    const QString stored = path.startsWith(QLatin1String("/presets/"))
                               ? QStringLiteral("v3_config/v3_60_a.bin")
                               : QStringLiteral("temp/") + path.section(QLatin1Char('/'), -1);
    QVERIFY(!QFile::exists(stored));
}

// The handler of a new parameter file parses it once: its work on the GUI
// thread, from the moment the download is over to the end of that turn,
// stays well below two parses of the file. Counted in instructions under
// callgrind (see callgrind_counts.h), against a control counted the same way
// in the same run: processor time was moved by what else a busy machine ran
// beside it (caches, page faults, a sibling core) far more than by a parse.
void TstAppUpdater::a_large_parameter_file_is_parsed_once()
{
#if defined(ORX_SANITIZER_ALLOCATOR)
    QSKIP("valgrind does not run a sanitizer's build");
#endif
    if (RUNNING_ON_VALGRIND) {
        count_the_parse();
        return;
    }
    QString failure;
    auto const counts = callgrind_counts::counted_run(QString::fromLatin1(QTest::currentTestFunction()),
                                                      QStringLiteral("TstAppUpdater"), {"parse", "control", "handler"},
                                                      failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    double const parse = double(counts.at(QStringLiteral("parse")));
    double const control = double(counts.at(QStringLiteral("control")));
    double const handler = double(counts.at(QStringLiteral("handler")));
    qInfo().nospace() << "GUI thread, in instructions: one parse " << parse / 1e6 << " M; with its shape check, "
                      << "catalogues and two writes " << control / 1e6 << " M; the handler " << handler / 1e6 << " M";
    // A second parse would add a whole parse to what is needed.
    QVERIFY2(handler < control + parse / 2,
             qPrintable(QStringLiteral("the handler %1 M instructions, needed %2 M, one parse %3 M")
                            .arg(handler / 1e6)
                            .arg(control / 1e6)
                            .arg(parse / 1e6)));
}

// Under callgrind: one parse of a parameter file grown near its limit, the
// control (what the handler cannot avoid: the parse, its shape check, the
// catalogues loaded from it and its two copies written), then the handler,
// each in a dump of its own.
void TstAppUpdater::count_the_parse()
{
    // A real catalogue's shape, grown near the limit with types and
    // sub-versions (the part of the file that grows in practice).
    QJsonObject root = QJsonDocument::fromJson(fixture_data_file(DataFileUpdater::orx_ctrl_param)).object();
    const QJsonObject sub_version = root.value("ActuatorType")
                                        .toObject()
                                        .value("ORX-60")
                                        .toObject()
                                        .value("SubVersion")
                                        .toObject()
                                        .value("V1")
                                        .toObject();
    QVERIFY(!sub_version.isEmpty());
    QJsonObject types;
    const qint64 limit = DataFileUpdater::max_file_bytes(DataFileUpdater::orx_ctrl_param);
    QByteArray body;
    for (int t = 0; body.size() < limit * 9 / 10; ++t) {
        QJsonObject subs;
        for (int v = 0; v < 60; ++v)
            subs.insert(QStringLiteral("V%1").arg(v), sub_version);
        types.insert(QStringLiteral("ORX-%1").arg(t, 5, 10, QLatin1Char('0')), QJsonObject{{"SubVersion", subs}});
        if (t % 10 == 9) {
            root.insert("ActuatorType", types);
            body = QJsonDocument(root).toJson(QJsonDocument::Compact);
        }
    }
    QVERIFY(body.size() <= limit);
    // No presets to fetch: the handler's own work is all that is counted.
    QDir().mkpath(QStringLiteral("v3_config"));
    for (char const* preset : {"v3_60_a.bin", "v3_60_b.bin", "v3_80_standard.bin"})
        QVERIFY(write_file(QStringLiteral("v3_config/") + preset, "mine"));

    QDir().mkpath(QStringLiteral("control"));
    auto const parse = [&] {
        QJsonParseError error{};
        return read_json_document(body, &error);
    };
    auto const control = [&] {
        const QJsonDocument doc = parse();
        if (!doc.isObject() || !DataFileUpdater::has_readers_shape(DataFileUpdater::orx_ctrl_param, doc.object()))
            return false;
        ActuatorProtocol::load_param_catalogues(doc.object());
        return AppSettings::write_file(QStringLiteral("control/versioned.json"), body)
               && AppSettings::write_file(QStringLiteral("control/current.json"), body);
    };
    // Each counted once its first run (first allocations, files made) is over.
    QVERIFY(control());
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    bool const parsed = parse().isObject();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("parse");
    QVERIFY(parsed);
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    bool const controlled = control();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("control");
    QVERIFY(controlled);

    // Two runs of the updater, each with a new version of the file; the
    // second is counted (the first made the toast's window and the like),
    // from the start of the download's end to the end of that emission,
    // every slot of it.
    for (int round = 0; round < 2; ++round) {
        const QString version = QStringLiteral("3.0.%1").arg(round);
        QVERIFY(write_file(QStringLiteral("temp/ORX_Assistant_version_1.0.2.json"), "{}"));
        QVERIFY(write_file(QStringLiteral("temp/robot_type_config_1.0.0.json"), "{}"));
        QVERIFY(write_file(QStringLiteral("temp/error_code_parsing_1.3.json"), "{}"));
        server->answer(data_file("root_data.json"),
                       {200,
                        QStringLiteral(R"({"ORX_Assistant_version": "1.0.2", "orx_ctrl_param": "%1",
                                           "robot_type_config": "1.0.0", "error_code_parsing": "1.3"})")
                            .arg(version)
                            .toUtf8(),
                        {},
                        false});
        const QString file_path = data_file(QStringLiteral("orx_ctrl_param_%1.json").arg(version));
        server->answer(file_path, {200, body, {}, false});
        DataFileUpdater updater(server->base_url());
        std::unique_ptr<BusyOnSignal> counted;
        if (round == 1)
            counted = std::make_unique<BusyOnSignal>(
                "finished",
                [] {
                    CALLGRIND_ZERO_STATS;
                    CALLGRIND_TOGGLE_COLLECT;
                },
                [file_path](QObject* caller) {
                    auto* reply = qobject_cast<QNetworkReply*>(caller);
                    return reply != nullptr && reply->url().path() == file_path;
                },
                [] {
                    CALLGRIND_TOGGLE_COLLECT;
                    CALLGRIND_DUMP_STATS_AT("handler");
                });
        QVERIFY(run(updater));
        QVERIFY(round == 0 || BusyOnSignal::held());
        QCOMPARE(read_file(QStringLiteral("temp/orx_ctrl_param.json")), body);
        QCOMPARE(ActuatorProtocol::actuator_type_json.keys().size(), types.size());
    }
}

void TstAppUpdater::restart_waits_while_held()
{
    // Nothing cached: the run saves new data and asks for a restart.
    int asked = 0;
    QString held_by = QStringLiteral("升级或运动进行中");
    DataFileUpdater updater(server->base_url());
    updater.restart_hold = [&] {
        ++asked;
        return held_by;
    };
    updater.restart_hold_poll_ms = 50;
    QVERIFY(run(updater));
    QVERIFY(updater.restart_needed);
    QTRY_VERIFY(asked >= 4);
    QCOMPARE(restarts, 0);
    QVERIFY(updater.restart_waiting);
    QCOMPARE(toast_texts(*notify).count(QStringLiteral("等待重启|升级或运动进行中")), 1);

    // The motion ends while a recording runs: the wait goes on, and says
    // what it now waits for, once.
    held_by = QStringLiteral("数据记录进行中");
    int const asked_then = asked;
    QTRY_VERIFY(asked >= asked_then + 4);
    QCOMPARE(restarts, 0);
    QCOMPARE(toast_texts(*notify).count(QStringLiteral("等待重启|数据记录进行中")), 1);
    QCOMPARE(toast_texts(*notify).count(QStringLiteral("等待重启|升级或运动进行中")), 1);

    held_by.clear();
    QTRY_COMPARE(restarts, 1);
    QVERIFY(!updater.restart_waiting);
    int const asked_at_restart = asked;
    QVERIFY(wait_past(200));
    QCOMPARE(restarts, 1);
    QCOMPARE(asked, asked_at_restart);

    // Nothing held: the restart follows at once, without the waiting toast.
    QDir(QStringLiteral("temp")).removeRecursively();
    QDir(QStringLiteral("v3_config")).removeRecursively();
    restarts = 0;
    notify = std::make_unique<NotifyManager>();
    notify->setMaxCount(20);
    DataFileUpdater free_run(server->base_url());
    free_run.restart_hold = [] { return QString(); };
    QVERIFY(run(free_run));
    QCOMPARE(restarts, 1);
    QVERIFY(!toast_texts(*notify).join(QLatin1Char(' ')).contains(QStringLiteral("等待重启")));
}

void TstAppUpdater::ended_between_the_two_copies_data()
{
    QTest::addColumn<bool>("ended");
    QTest::addRow("control: the run not ended") << false;
    QTest::addRow("ended after the first of the two copies") << true;
}

// A data file of a new version is saved twice: as the cache the next start
// loads and as its versioned copy, whose presence says the cache holds that
// version. The run watched through the kernel's file events, in order; then
// the folder as the program ended between the two copies would leave it
// (the state before the run, plus the first copy) is started from again.
// The next start must end with the announced version in the cache, never
// take the old cache for it. The control starts from the whole run's folder.
void TstAppUpdater::ended_between_the_two_copies()
{
    QFETCH(bool, ended);
    QString const name = QStringLiteral("error_code_parsing");
    QByteArray const old_cache = "{\"v2_errcodes_map\": {\"1\": \"older\"}, \"v3_errcodes_map\": {}}";
    // Everything else is current; the error-code file is cached in 1.2, and
    // the index announces 1.3.
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0"};
    for (int f = 0; f < 3; ++f) {
        QByteArray const good = fixture_data_file(DataFileUpdater::DataFile(f));
        QVERIFY(
            write_file(QStringLiteral("temp/%1_%2.json").arg(data_file_names[f], QLatin1String(versions[f])), good));
        QVERIFY(write_file(QStringLiteral("temp/") + data_file_names[f] + QStringLiteral(".json"), good));
    }
    QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral(".json"), old_cache));
    QVERIFY(write_file(QStringLiteral("temp/") + name + QStringLiteral("_1.2.json"), old_cache));
    std::map<QString, QByteArray> before;
    for (QString const& file : QDir(QStringLiteral("temp")).entryList(QDir::Files))
        before[file] = read_file(QStringLiteral("temp/") + file);

    int const events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(events >= 0);
    QVERIFY(inotify_add_watch(events, "temp", IN_CREATE | IN_MOVED_TO) >= 0);
    {
        DataFileUpdater updater(server->base_url());
        QVERIFY(run(updater));
        QCOMPARE(restarts, 1);
    }
    // The names as each came to hold its new content, in order.
    QStringList arrived;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t const got = ::read(events, buffer, sizeof(buffer));
        if (got <= 0)
            break;
        for (char* p = buffer; p < buffer + got;) {
            auto const* event = reinterpret_cast<inotify_event const*>(p);
            if (event->len > 0)
                arrived << QString::fromLocal8Bit(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(events);
    QString const cache = name + QStringLiteral(".json");
    QString const versioned = name + QStringLiteral("_1.3.json");
    QVERIFY2(arrived.contains(cache) && arrived.contains(versioned), qPrintable(arrived.join(' ')));
    QString const first = arrived.indexOf(cache) < arrived.indexOf(versioned) ? cache : versioned;
    qDebug() << "files as they arrived:" << arrived.join(QLatin1Char(' '));

    // The folder the next start finds.
    std::map<QString, QByteArray> left = before;
    if (ended) {
        left[first] = read_file(QStringLiteral("temp/") + first);
    } else {
        for (QString const& file : QDir(QStringLiteral("temp")).entryList(QDir::Files))
            left[file] = read_file(QStringLiteral("temp/") + file);
    }
    QVERIFY(QDir::setCurrent(work->path()));
    QVERIFY(QDir(QStringLiteral("cwd")).removeRecursively());
    QVERIFY(QDir().mkpath(QStringLiteral("cwd/temp")));
    QVERIFY(QDir::setCurrent(work->filePath(QStringLiteral("cwd"))));
    for (auto const& file : left)
        QVERIFY(write_file(QStringLiteral("temp/") + file.first, file.second));
    int const asked = server->requests().size();
    DataFileUpdater next(server->base_url());
    QVERIFY(run(next));
    QByteArray const served = server->served(data_file(versioned));
    QVERIFY(!served.isEmpty());
    QVERIFY2(read_file(QStringLiteral("temp/") + cache) == served,
             qPrintable(QStringLiteral("the first copy made was %1; the next start asked for %2 and its cache holds %3")
                            .arg(first, server->requests().mid(asked).join(' '),
                                 read_file(QStringLiteral("temp/") + cache) == old_cache ? "the old version"
                                                                                         : "something else")));
    QVERIFY(QFile::exists(QStringLiteral("temp/") + versioned));
}

void TstAppUpdater::full_disk_keeps_the_cached_files_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addRow("chinese") << false << QStringLiteral("保存失败") << QStringLiteral("%1 未保存，原文件保留");
    QTest::addRow("english") << true << QStringLiteral("Saving failed")
                             << QStringLiteral("%1 not saved, old file kept");
}

// The cache on a disk that fills up while the index is saved: every data
// file the index announces is fetched and cannot be written (each a few
// hundred bytes, which fail only when they are flushed). The cached copies
// stay byte for byte, each failed file is named in a toast, and no restart
// is asked for data that was not saved.
void TstAppUpdater::full_disk_keeps_the_cached_files()
{
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, body);
    small_disk::Mounted disk(work->filePath(QStringLiteral("disk")), 64);
    if (!disk.ok)
        QSKIP("no mount namespace of our own (not root)");
    QVERIFY(QDir::setCurrent(disk.folder));
    QTranslator translator;
    if (english) {
        init_translation_resources();
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    // Older copies, each as its reader takes it.
    QList<QByteArray> cached;
    for (int f = 0; f < data_file_names.size(); ++f) {
        cached << "\n" + fixture_data_file(DataFileUpdater::DataFile(f));
        QVERIFY(write_file(QStringLiteral("temp/") + data_file_names[f] + QStringLiteral(".json"), cached.last()));
        QVERIFY(write_file(QStringLiteral("temp/") + data_file_names[f] + QStringLiteral("_0.9.json"), cached.last()));
    }
    // Room for the index, and not one byte more.
    QVERIFY(small_disk::fill(disk.folder, 4096));

    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(read_file(QStringLiteral("temp/root_data.json")), server->served(data_file("root_data.json")));
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    const QStringList toasts = toast_texts(*notify);
    for (int f = 0; f < data_file_names.size(); ++f) {
        const QString name = data_file_names[f];
        const QString fetched = QStringLiteral("temp/%1_%2.json").arg(name, QLatin1String(versions[f]));
        QVERIFY(server->requests().contains(data_file(fetched.mid(5))));
        QCOMPARE(read_file(QStringLiteral("temp/") + name + QStringLiteral(".json")), cached[f]);
        QVERIFY(!QFile::exists(fetched));
        QVERIFY2(toasts.contains(title + QLatin1Char('|') + body.arg(fetched.mid(5))), qPrintable(toasts.join('\n')));
    }
    QCOMPARE(restarts, 0);
    QVERIFY(!updater.restart_needed);
}

void TstAppUpdater::unreadable_cache_is_fetched_again_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("english");
    for (int f = 0; f < data_file_names.size(); ++f) {
        const QByteArray good = fixture_data_file(DataFileUpdater::DataFile(f));
        const QByteArray latin = data_file_names[f].toLatin1();
        char const* name = latin.constData();
        QTest::addRow("%s cut short", name) << f << good.left(good.size() / 2) << false;
        QTest::addRow("%s with a stray comma", name)
            << f << QByteArray(good).replace(good.lastIndexOf('}'), 1, ",}") << false;
        // Good JSON, but more than a file of its kind may hold.
        const qint64 limit = DataFileUpdater::max_file_bytes(DataFileUpdater::DataFile(f));
        const QByteArray head = good.left(good.lastIndexOf('}'));
        QTest::addRow("%s one byte over its limit", name)
            << f << head + QByteArray(int(limit) - head.size(), ' ') + QByteArray("}") << false;
    }
    QTest::addRow("orx_ctrl_param cut short, english")
        << int(DataFileUpdater::orx_ctrl_param) << QByteArray("{\"ActuatorType\": {") << true;
}

// Everything is cached in the versions the index announces, but one cached
// copy cannot be read: the user is told at start, the file counts as not
// fetched, and the next check fetches it again and asks for the restart.
void TstAppUpdater::unreadable_cache_is_fetched_again()
{
    QFETCH(int, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, english);
    const qint64 limit = DataFileUpdater::max_file_bytes(DataFileUpdater::DataFile(file));
    if (QByteArray(QTest::currentDataTag()).endsWith("over its limit"))
        QCOMPARE(content.size(), limit + 1);
    QTranslator translator;
    if (english) {
        init_translation_resources();
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    DataFileUpdater::robot_type_reader = [this](QByteArray const& data) {
        robot_reads << data;
        return QJsonDocument::fromJson(data).isObject();
    };
    static char const* const versions[] = {"1.0.2", "2.1.0", "1.0.0", "1.3"};
    for (int f = 0; f < data_file_names.size(); ++f) {
        const QByteArray good = fixture_data_file(DataFileUpdater::DataFile(f));
        QVERIFY(
            write_file(QStringLiteral("temp/%1_%2.json").arg(data_file_names[f], QLatin1String(versions[f])), good));
        QVERIFY(write_file(QStringLiteral("temp/") + data_file_names[f] + QStringLiteral(".json"),
                           f == file ? content : good));
    }
    // No presets to fetch after a new parameter file.
    for (char const* preset : {"v3_60_a.bin", "v3_60_b.bin", "v3_80_standard.bin"})
        QVERIFY(write_file(QStringLiteral("v3_config/") + preset, "mine"));
    const QString name = data_file_names[file];
    DataFileUpdater updater(server->base_url());
    QVERIFY(run(updater));
    QCoreApplication::removeTranslator(&translator);
    const QString cached = QStringLiteral("temp/") + name + QStringLiteral(".json");
    const QString said = english ? QStringLiteral("Data file damaged|%1 will be downloaded again")
                                 : QStringLiteral("数据文件无法读取|%1 将重新下载");
    // Said first, at the start, and once.
    const QStringList toasts = toast_texts(*notify);
    QVERIFY2(!toasts.isEmpty() && toasts.first() == said.arg(cached.mid(5)), qPrintable(toasts.join('\n')));
    QCOMPARE(toasts.count(said.arg(cached.mid(5))), 1);
    const QString fetched = QStringLiteral("%1_%2.json").arg(name, QLatin1String(versions[file]));
    QCOMPARE(server->requests(), (QStringList{data_file("root_data.json"), data_file(fetched)}));
    QCOMPARE(read_file(cached), server->served(data_file(fetched)));
    QCOMPARE(restarts, 1);
}

// A cached data file of 256 MiB (sparse, so it costs the disk nothing) is
// judged by its size: the start neither reads it nor holds it in memory.
void TstAppUpdater::huge_cached_file_is_not_read()
{
    const qint64 huge = qint64(256) << 20;
    QDir().mkpath(QStringLiteral("temp"));
    {
        QFile f(QStringLiteral("temp/orx_ctrl_param.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(huge));
    }
    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    {
        DataFileUpdater updater;
        updater.notify_manager = notify.get();
        updater.start();
    }
    const qint64 peak_kib = process_memory_kib(peak_reset ? "VmHWM:" : "VmRSS:");
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before_kib, peak_kib);
    QVERIFY2(peak_kib - before_kib < 32 * 1024,
             qPrintable(QStringLiteral("%1 kB at the peak, %2 kB before").arg(peak_kib).arg(before_kib)));
    QCOMPARE(toast_texts(*notify), QStringList{QStringLiteral("数据文件无法读取|orx_ctrl_param.json 将重新下载")});
}

// Quitting while the index is asked of a server whose name a dead name
// server never answers ends about as soon as quitting with nothing in
// flight.
void TstAppUpdater::exit_not_held_by_a_name_lookup()
{
    ORX_VERIFY_EXIT_NOT_HELD(QStringLiteral("data-file update"), QStringLiteral("nothing"), 10);
}

namespace {

// A server name with more than one address, the first of which (in the
// resolver's order) is dead, as the namespace's own /etc/hosts gives it.
struct address_case_t
{
    char const* name;
    QByteArray hosts;
    // The first address takes connections into a full queue and drops them
    // (silent), or has nobody listening (refused).
    bool silent;
    // The server is on the name's IPv6 address, whatever the order.
    bool on_ipv6;
};

const QString named_server = QStringLiteral("files.orx-test.invalid");

QList<address_case_t> const& address_cases()
{
    static QList<address_case_t> const cases{
        {"first address refuses", "127.0.0.2 files.orx-test.invalid\n127.0.0.3 files.orx-test.invalid\n", false, false},
        {"first address silent", "127.0.0.2 files.orx-test.invalid\n127.0.0.3 files.orx-test.invalid\n", true, false},
        {"reachable over IPv6 only", "127.0.0.2 files.orx-test.invalid\n::1 files.orx-test.invalid\n", false, true},
    };
    return cases;
}

// Inside the namespace: the updater's first run against the server known
// by that name, which only a later address reaches. Says what went wrong
// and returns non-zero when the data files did not arrive.
int run_address_part(address_case_t const& row)
{
    QTemporaryDir work;
    QTemporaryDir served;
    if (!work.isValid() || !served.isValid() || !copy_tree(fixture_dir, served.path())
        || !QDir::setCurrent(work.path()))
        return 3;
    // The order the resolver gives, asked of it apart from the updater.
    QList<QHostAddress> const order = QHostInfo::fromName(named_server).addresses();
    std::printf("resolver order:");
    for (QHostAddress const& address : order)
        std::printf(" %s", qPrintable(address.toString()));
    std::printf("\n");
    if (order.size() != 2) {
        std::printf("the name has not two addresses\n");
        return 1;
    }
    QHostAddress live = order.at(1);
    QHostAddress dead = order.at(0);
    if (row.on_ipv6) {
        live = order.at(0).protocol() == QAbstractSocket::IPv6Protocol ? order.at(0) : order.at(1);
        dead = live == order.at(0) ? order.at(1) : order.at(0);
    }
    CloudServer server(served.path(), live);
    if (server.port <= 0) {
        std::printf("SKIP: no server on %s\n", qPrintable(live.toString()));
        return 0;
    }
    // A listener on the dead address whose one-place queue a connection of
    // its own fills: the updater's connection is dropped without a word.
    int listener = -1;
    int filler = -1;
    if (row.silent) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(dead.toIPv4Address());
        address.sin_port = htons(quint16(server.port));
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 0) != 0
            || ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            std::printf("no silent listener on %s\n", qPrintable(dead.toString()));
            return 1;
        }
    }
    int restarts = 0;
    DataFileUpdater::restart_seam = [&restarts] { ++restarts; };
    NotifyManager notify;
    DataFileUpdater updater(QStringLiteral("http://%1:%2/tool/ORX_Assistant").arg(named_server).arg(server.port));
    updater.notify_manager = &notify;
    updater.transfer_timeout_ms = 1000;
    updater.timer.setInterval(5);
    updater.start();
    QElapsedTimer clock;
    clock.start();
    bool const ended = QTest::qWaitFor([&updater] { return updater.state == -1 && !updater.timer.isActive(); }, 60000);
    std::printf("%s after %lld ms; %d restart(s); asked: %s\n", ended ? "ended" : "still running",
                static_cast<long long>(clock.elapsed()), restarts, qPrintable(server.requests().join(' ')));
    server.stop();
    if (listener >= 0)
        ::close(listener);
    if (filler >= 0)
        ::close(filler);
    bool fetched = true;
    for (char const* name :
         {"ORX_Assistant_version_1.0.2", "orx_ctrl_param_2.1.0", "robot_type_config_1.0.0", "error_code_parsing_1.3"})
        fetched = fetched && QFile::exists(QStringLiteral("temp/%1.json").arg(QLatin1String(name)));
    return ended && fetched && restarts == 1 ? 0 : 1;
}

} // namespace

void TstAppUpdater::name_with_a_dead_first_address_data()
{
    QTest::addColumn<QString>("part");
    for (address_case_t const& row : address_cases())
        QTest::addRow("%s", row.name) << QString::fromLatin1(row.name);
}

// The updater asks a server by a name whose first address is dead (the
// name and its addresses are the namespace's own, no name server is asked):
// it reaches the server at the next address and fetches everything.
void TstAppUpdater::name_with_a_dead_first_address()
{
    QFETCH(QString, part);
    auto const row = std::find_if(address_cases().begin(), address_cases().end(),
                                  [&part](address_case_t const& c) { return part == QLatin1String(c.name); });
    QVERIFY(row != address_cases().end());
    const PartRun run = run_part_in_own_namespace(
        QStringLiteral("address:") + part,
        {{QStringLiteral("/etc/hosts"), "127.0.0.1 localhost\n::1 localhost\n" + row->hosts},
         {QStringLiteral("/etc/resolv.conf"), "nameserver 127.0.0.1\n"}},
        120000);
    if (run.namespaces_refused)
        QSKIP("namespaces cannot be made here (needs root, unshare and iproute2)");
    qInfo() << run.output.constData();
    if (run.output.contains("SKIP: "))
        QSKIP(run.output.mid(run.output.indexOf("SKIP: ")).constData());
    QVERIFY2(run.clean, run.output.constData());
}

// Run behind a dead name server (dead_resolver.h): the updater asking a
// server known by its name for the index, or an updater without a server;
// then the end, as the program ends.
int run_exit_part(QString const& part)
{
    DeadNameServer name_server;
    QTemporaryDir dir;
    if (!name_server.bound || !dir.isValid() || !QDir::setCurrent(dir.path()))
        return 3;
    NotifyManager notify;
    auto updater = std::make_unique<DataFileUpdater>(
        part == QLatin1String("nothing") ? QString()
                                         : QStringLiteral("http://data.orx-test.invalid/tool/ORX_Assistant"));
    updater->notify_manager = &notify;
    updater->start();
    // The first step asks for the index after 500 ms.
    QTest::qWait(1200);
    // Still waiting for the index, or without a server altogether.
    bool const in_flight = part == QLatin1String("nothing") || updater->state == 12;
    say_quitting(in_flight ? "in flight" : "ended");
    updater.reset();
    return 0;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString part = exit_child_part();
    if (part.startsWith(QLatin1String("address:"))) {
        for (address_case_t const& row : address_cases()) {
            if (part.mid(8) == QLatin1String(row.name))
                return run_address_part(row);
        }
        return 3;
    }
    if (!part.isEmpty())
        return run_exit_part(part);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstAppUpdater test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app_updater.moc"
