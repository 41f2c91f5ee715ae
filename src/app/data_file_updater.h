#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <functional>

class NotifyManager;
class QNetworkReply;
class QNetworkRequest;

// Keeps the four reference data files current. The constructor loads the
// cached copies under temp/ into their readers (the only time the catalogues
// come from the cache); start() then runs a 500 ms state machine against the
// cloud file server that fetches the index, every data file whose announced
// version is not cached yet and, after a new parameter file, the missing
// third-generation presets, and asks for a restart once new data was saved.
// GUI thread only.
class DataFileUpdater : public QObject
{
    Q_OBJECT
public:
    // base_url: the data-file folder on the cloud server; empty means no
    // server is configured and only the cache is loaded.
    explicit DataFileUpdater(QString const& base_url = default_base_url());
    ~DataFileUpdater() override;

    static QString default_base_url();

    void start();
    void download_rootdata();
    void update_orx_assistant_version();
    void update_orx_ctrl_param();
    void update_robot_type_config();
    void update_error_code_parsing();
    void parse_rootdata();
    // Loads the parameter catalogues from a newly saved parameter file (as
    // parsed by its handler) and fetches the presets it names that are missing.
    void update_v3_config_param(QJsonObject const& param_file);

    struct datafile_t
    {
        QString file_name;
        QString file_version;
        bool up_to_date = false;
        // The cached copy is there but its reader could not take it (damaged,
        // or larger than the file's limit): it counts as not fetched.
        bool cache_unreadable = false;
    };
    enum DataFile { orx_assistant_version = 0, orx_ctrl_param = 1, robot_type_config = 2, error_code_parsing = 3 };

    NotifyManager* notify_manager = nullptr; // not owned; set before start()
    QVariantMap* notify_data = nullptr;      // not owned; the updater's toasts do not use it

    QString base_url;
    QTimer timer;
    int state = 0;
    QNetworkAccessManager data_manager;
    QNetworkReply* data_reply = nullptr;
    QNetworkAccessManager preset_manager;
    QNetworkReply* preset_reply = nullptr;
    std::array<datafile_t, 4> datafiles;
    bool restart_needed = false;
    // An index was read (fetched now or cached before): the files asked for
    // were announced, and a failed one is told.
    bool index_read = false;

    // Every request gives up after this long without progress, so a server
    // that never answers cannot hold the machine in a waiting state.
    int transfer_timeout_ms = 30000;
    // And every request ends at an overall deadline for its kind, since a
    // server that sends a byte now and then is never silent for that long.
    // Chosen for a poor uplink (about 16 kB/s): the index (64 KiB at most)
    // and a 4096-byte preset well inside a minute, a data file of its
    // largest size (4 MiB) inside five.
    int index_deadline_ms = 60 * 1000;
    int file_deadline_ms = 5 * 60 * 1000;
    int preset_deadline_ms = 60 * 1000;
    // Largest body taken from the server for each kind of answer (and read
    // from the cached copy, beyond which the copy counts as unreadable): the index
    // names four versions, a preset is one 4096-byte configuration image and
    // the data files are catalogues of a few hundred kilobytes at most. A
    // server that keeps sending is cut off at its kind's limit instead of
    // being held in memory, and a data file never grows past what one parse
    // in the GUI thread can take without a visible stall.
    static constexpr qint64 max_index_bytes = 64 * 1024;
    static qint64 max_file_bytes(DataFile file);
    // A downloaded data file replaces its cached copy only when its readers
    // can read it: every member they take that it carries is of the JSON
    // type they take it as (the parameter and error-code files all the way
    // down, as the protocol's readers, the pages and the preset walk take
    // them). An absent member is read as the readers read it, as an empty
    // catalogue or 0: a publisher may drop a catalogue.
    static bool has_readers_shape(DataFile file, QJsonObject const& root);

    // What a restart would harm now, in the user's words (a firmware image
    // being served to an actuator, an actuator being driven, a recording
    // being written), or nothing; the main window installs it. While it
    // names something, the restart after new data waits, asking again every
    // restart_hold_poll_ms, and says once what it waits for.
    std::function<QString()> restart_hold;
    int restart_hold_poll_ms = 1000;
    bool restart_waiting = false;
    QString restart_waits_for; // what the waiting toast named last

    // Raw content of each cache file as last read.
    static inline QByteArray ORX_Assistant_version_file;
    static inline QByteArray orx_ctrl_param_file;
    static inline QByteArray robot_type_config_file;
    static inline QByteArray error_code_parsing_file;

    // Reader of the robot-type file; the self-check wizard installs its
    // loader here. Without one the cached bytes are only kept.
    static inline std::function<bool(QByteArray const&)> robot_type_reader;
    // Seam for the restart request; the default ends the event loop with the
    // restart exit code.
    static inline std::function<void()> restart_seam;

    // Checks on data taken from the network before it touches the disk.
    static bool is_safe_version(QString const& version);

private:
    struct preset_t
    {
        QString filename;
        QUrl url;
    };

    void step();
    void request_data_file(DataFile file);
    void send_data_request(QUrl const& url, qint64 limit, int deadline_ms, void (DataFileUpdater::*handler)());
    // Issues the GET once the server's addresses are known, the name looked
    // up where the program's end does not wait for it, to each address in
    // turn as a connect does: one that refuses, cannot be reached or stays
    // silent for transfer_timeout_ms gives way to the next. `issued` gets
    // each attempt's reply (nullptr: no address was found); `finished` runs
    // once, when the last attempt has ended.
    void get_by_address(QNetworkAccessManager& manager, QNetworkRequest const& request,
                        std::function<void(QNetworkReply*)> const& issued, std::function<void()> const& finished);
    void get_at(QNetworkAccessManager& manager, QNetworkRequest const& request, QList<QHostAddress> const& addresses,
                int index, std::function<void(QNetworkReply*)> const& issued, std::function<void()> const& finished);
    void rootdata_finished();
    void datafile_finished(DataFile file, int waiting_state);
    void orx_assistant_version_finished();
    void orx_ctrl_param_finished();
    void robot_type_config_finished();
    void error_code_parsing_finished();
    // Takes data_reply; true with its body when it is a complete 200 answer,
    // otherwise false with why, for the user, in `reason`.
    bool take_reply(QNetworkReply* reply, QByteArray& body, QString* reason = nullptr);
    void release_data_reply();
    void advance_from(int waiting_state);
    void fetch_next_preset();
    void preset_finished();
    void presets_done();
    // Said for each data file saved: it takes effect at the restart.
    void announce_update();
    // AppSettings::write_file, with a toast naming the file (or `named`)
    // when it is not saved.
    bool save(QString const& path, QByteArray const& data, QString const& named = QString());
    void request_restart();
    void limit_body(QNetworkReply* reply, qint64 limit, int deadline_ms);

    QList<preset_t> preset_queue;
    preset_t preset_in_flight;
    bool presets_running = false;
};
