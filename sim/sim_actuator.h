#pragma once

#include "fault_injector.h"
#include "motor_model.h"
#include "sim_clock.h"
#include "sim_http.h"
#include "sim_options.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <array>
#include <deque>
#include <optional>
#include <vector>

class QTimer;
class QUdpSocket;

// One simulated actuator on its own address: its sockets, its identity, its
// stored settings and the joint behind them.
class SimActuator : public QObject
{
    Q_OBJECT
public:
    SimActuator(SimOptions const& options, int index, QObject* parent = nullptr);

    bool bind_all(QString& error);

    // Answers a discovery text from this actuator's comm socket.
    void answer_discovery(QHostAddress const& peer, quint16 port);

    QHostAddress address() const { return own_address; }
    int generation() const { return gen; }

    static const QByteArray discovery_text;

    // While set, every datagram that reaches an actuator's UDP ports is
    // read and dropped unanswered, as over a link that is down: nothing
    // waits in the socket's queue, nothing is taken, nothing comes back.
    // Discovery broadcasts still answer. SIGUSR1 sets it, SIGUSR2 clears it.
    static bool link_down;
    // When the process last read a SIGCONT, CLOCK_MONOTONIC in ns: a stall
    // (SIGSTOP) ends then, and what came during it is acted on from then,
    // as an actuator that stopped reading does. Datagrams otherwise act as
    // of when they came, however late a busy machine lets the process read
    // them.
    static qint64 resumed_ns;
    // Reads the signals waiting for the process, if any (set by main):
    // called before each socket is read, so that a stall's end is known
    // before what came during it is handled.
    static void (*take_signals)();

    // A hand on every actuator's joint from now on (a queued SIGRTMIN+1,
    // read by main): a disabled joint turns at `deg_s`, 0 lets go.
    static void put_hand(double deg_s);

    // The configuration image a third-generation actuator starts with.
    static QByteArray factory_config_image();

    // A datagram read, with when it reached its socket (on `clock`).
    struct Came
    {
        qint64 at;
        QUdpSocket* socket;
        QByteArray datagram;
        QHostAddress peer;
        quint16 port;
    };

private:
    enum class Channel { Comm, Ctrl };

    // Sockets: what each one holds is read on its notice, and acted on
    // with what the others held, in the order it came.
    void read(QUdpSocket* socket);
    void act_on_waiting();
    void send(QUdpSocket* socket, QByteArray reply, QHostAddress const& peer, quint16 port, FaultInjector::Shape shape);
    void send_json(QUdpSocket* socket, QJsonObject const& reply, QHostAddress const& peer, quint16 port);

    // JSON requests (comm and ctrl).
    void handle_json(QUdpSocket* socket, Channel channel, QByteArray const& datagram, QHostAddress const& peer,
                     quint16 port);
    std::optional<QJsonObject> json_get(QString const& target, QJsonObject const& request, Channel channel);
    std::optional<QJsonObject> json_set(QString const& target, QJsonObject const& request, Channel channel,
                                        QHostAddress const& peer);
    std::optional<QJsonObject> set_comm_config(QJsonObject const& request);
    std::optional<QJsonObject> set_ctrl_config(QJsonObject const& request);
    std::optional<QJsonObject> start_ota(QString const& target, QJsonObject const& request, QHostAddress const& peer);

    // Fast frames (generations 1 and 2).
    void handle_fast(QByteArray const& datagram, QHostAddress const& peer, quint16 port);
    // With --fast-lag-ms: handles the held datagrams that are due, in the
    // order they came, and sets the timer for the next.
    void handle_fast_backlog();

    // Register-IO packets (generation 3).
    void handle_register_packet(QByteArray const& datagram, QHostAddress const& peer, quint16 port);
    quint32 read_register(int reg) const;
    quint8 write_register(int reg, quint32 word); // 4-bit status: 0 written, else refused

    // HTTP (generation 3).
    SimHttpServer::Response handle_http(SimHttpServer::Request const& request);

    // Model and events.
    void sync_model();
    bool firmware_at_least(QString const& version) const;
    void finish_ota(bool driver, QString const& new_version);
    // The version a release-channel upgrade ("/ota", "/ota_driver_test", ...) brings.
    QString channel_version(QString const& target) const;
    void note(QString const& line);
    // With --word-log: one line on standard error for a word taken (a
    // control word, a mode word, a set-point, an upgrade request), with
    // when it came (CLOCK_MONOTONIC, ms), the road it came by and the
    // joint's state as it came.
    void took(char const* road, QString const& what);
    QByteArray next_log_line();
    void apply_control_word(int word, bool register_form);
    void reboot();

    SimOptions const& options;
    int const index;
    int const gen;
    const QHostAddress own_address;

    QUdpSocket* comm_socket = nullptr;
    QUdpSocket* ctrl_socket = nullptr;
    QUdpSocket* fast_socket = nullptr;
    QUdpSocket* register_socket = nullptr;
    QUdpSocket* log_socket = nullptr;
    SimHttpServer* http_server = nullptr;

    FaultInjector faults;
    MotorModel motor;
    SimClock clock;
    qint64 model_time_ns = 0;
    // When the datagram being handled reached its socket, on `clock`; -1
    // while none is. The model is brought up to then, not to the moment
    // the datagram is read: a simulator a busy machine holds up for a second
    // must not let the joint run that second on a command that had come.
    qint64 arrived_ns = -1;

    // Identity.
    QString firmware_version;
    QString driver_version;
    QString mac_address;
    QString uid;
    QString type;

    // Stored settings.
    int flag_do_use_store_motor_param = 1;
    int flag_do_use_store_pid_param = 1;
    int flag_double_encoder = 0;
    MotorModel::Gains stored_gains;

    struct CommConfig
    {
        bool dhcp = false;
        std::array<int, 4> static_ip{};
        std::array<int, 4> gateway{};
        std::array<int, 4> subnet_mask{255, 255, 255, 0};
        std::array<int, 4> dns_1{};
        std::array<int, 4> dns_2{};
        QString sn;
        QString pcba_sn;
        QString gearbox_sn;
    } comm_config;

    struct CtrlConfig
    {
        QString actuator_type;
        QString sub_version;
        int actuator_direction = 0;
        int motor_type = 0;
        int motor_hardware_type = 0;
        int motor_direction = 0;
        int actuator_comm_hardware_type = 0;
        int actuator_double_encoder_enable = 0;
        double actuator_reduction_ratio = 0;
        double motor_max_speed = 0;
        double motor_max_acceleration = 0;
        double motor_max_current = 0;
    } ctrl_config;

    QByteArray config_image;
    int register_mode = 3;     // last control mode written, register form
    quint32 register_word = 0; // last control word written

    bool ota_running = false;
    QStringList pending_log;

    // Datagrams the fast port received and holds for --fast-lag-ms.
    struct HeldDatagram
    {
        qint64 due_ns;
        QByteArray datagram;
        QHostAddress peer;
        quint16 port;
    };
    std::deque<HeldDatagram> fast_backlog;
    QTimer* fast_backlog_timer = nullptr;
    // Read and not yet acted on (read()).
    std::vector<Came> waiting;
    bool act_queued = false;
    // Times the act waited for another port's notice in a row.
    int act_deferred = 0;
};
