#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <map>

// Per-actuator protocol object: registry of named requests and replies, the
// codecs of every channel, and the process-wide catalogues of the data files.
class ActuatorProtocol
{
public:
    // --- Records ---
    // Parameters of one outgoing request. Pages fill only what their request
    // reads; everything else stays at its zero default. Units: degrees,
    // degrees per second, amperes, newton-metres; wire units are the codecs'
    // business.
    struct ActuatorTxData
    {
        QString ota_version;
        int32_t flag_do_use_store_motor_param = 0;
        int32_t flag_do_use_store_pid_param = 0;
        int32_t flag_actuator_double_encoder_enable = 0;
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;
        float control_position_kp_imm = 0.0f;
        float control_velocity_kp_imm = 0.0f;
        float control_velocity_ki_imm = 0.0f;
        float control_PD_kp_imm = 0.0f;
        float control_PD_kd_imm = 0.0f;
        int32_t actuator_direction = 0;
        float actuator_reduction_ratio = 0.0f;
        int32_t motor_type = 0;
        int32_t motor_hardware_type = 0;
        int32_t motor_direction = 0;
        float motor_max_speed = 0.0f;
        float motor_max_acceleration = 0.0f;
        float motor_max_current = 0.0f;
        int32_t actuator_comm_hardware_type = 0;
        // Control-configuration setting; not the operation flag above, although
        // both travel under the same JSON key.
        int32_t actuator_double_encoder_enable = 0;
        QString actuator_type;
        QString sub_version;
        QString static_IP;
        bool DHCP_enable = false;
        QString PCBA_sn;
        QString gearbox_sn;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;
        QString sn;
        QByteArray config_image;
        int32_t control_word = 0;
        int32_t mode_of_operation = 0;
        uint32_t rmaio_ctrl_word = 0;
        uint32_t rmaio_ctrl_mode = 0;
        float position = 0.0f;
        float velocity = 0.0f;
        float current = 0.0f;
        float torque = 0.0f;
        float velocity_ff = 0.0f;
        float current_ff = 0.0f;
        float torque_ff = 0.0f;
    };

    // Decoded content of one received datagram; a parser sets only what its
    // reply carries. Lives for one dispatch in the owner's thread only.
    struct ActuatorRxData
    {
        float position = 0.0f;
        float velocity = 0.0f;
        float current = 0.0f;
        float torque = 0.0f;
        float foc_target_position = 0.0f;
        float foc_target_velocity = 0.0f;
        float foc_target_current = 0.0f;
        float mos_temperature = 0.0f;
        float armature_temperature = 0.0f;
        float vbus = 0.0f;
        int32_t flag_do_use_store_motor_param = 0;
        int32_t flag_do_use_store_pid_param = 0;
        int32_t flag_actuator_double_encoder_enable = 0;
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;
        float control_position_kp_imm = 0.0f;
        float control_velocity_kp_imm = 0.0f;
        float control_velocity_ki_imm = 0.0f;
        float control_PD_kp_imm = 0.0f;
        float control_PD_kd_imm = 0.0f;
        QString status;
        QString firmware_version;
        QString driver_version;
        QString mac_address;
        QString sn;
        QString uid;
        int32_t actuator_direction = 0;
        float actuator_reduction_ratio = 0.0f;
        int32_t motor_type = 0;
        int32_t motor_hardware_type = 0;
        int32_t motor_direction = 0;
        float motor_max_speed = 0.0f;
        float motor_max_acceleration = 0.0f;
        float motor_max_current = 0.0f;
        int32_t actuator_comm_hardware_type = 0;
        int32_t actuator_double_encoder_enable = 0;
        QStringList actuator_type_list;
        QStringList sub_version_list;
        QString actuator_type;
        QString sub_version;
        QByteArray config_image;
        bool DHCP_enable = false;
        QString PCBA_sn;
        QString gearbox_sn;
        QString static_IP;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;
        QVector<int32_t> error_words;
        QVector<QString> error_texts;
        qint64 time = 0;
        QString log_text;
        int32_t set_ack = 0;
        int32_t comm_config_flag = 0;
    };

    // Channel a datagram arrived on; it decides how the reply key is taken.
    enum class Type : int32_t {
        JSON = 0,
        FAST = 1,
        LOG = 2,
        RMAIO = 3,
        HTTP = 4,
    };

    struct TxProtocol;
    struct RxProtocol;
    using TxFun = bool (ActuatorProtocol::*)(TxProtocol&);
    using RxFun = bool (ActuatorProtocol::*)(QByteArray const&, ActuatorRxData&);

    // One request of the registry; tx works on a copy of it.
    struct TxProtocol
    {
        QString protocol_name;
        QString method;
        QString req_target;
        TxFun fun_protocol = nullptr;
        ActuatorTxData tx_data;
        QByteArray data;
    };

    // One reply of the registry; rx decodes into a copy of rx_data.
    struct RxProtocol
    {
        QString protocol_name;
        QByteArray key;
        RxFun fun_protocol = nullptr;
        ActuatorRxData rx_data;
    };

    // --- Registry and dispatch ---
    using TxCallback = std::function<void(QByteArray const&)>;
    using RxCallback = std::function<void(ActuatorRxData const&)>;

    // Builds the complete registry; routes and handlers are bound afterwards
    // by the owner (register_tx_callback / register_rx_callback).
    explicit ActuatorProtocol(QString const& firmware_version);
    ~ActuatorProtocol() = default;
    ActuatorProtocol(ActuatorProtocol const&) = delete;
    ActuatorProtocol& operator=(ActuatorProtocol const&) = delete;

    void add_tx_protocol(QString const& name, QString const& method, QString const& req_target, TxFun fun);
    void add_tx_protocol(QString const& name, QByteArray const& data, TxFun fun);
    void add_rx_protocol(QString const& name, QByteArray const& key, RxFun fun);

    bool register_tx_callback(QString const& name, TxCallback callback);
    bool register_rx_callback(QString const& name, RxCallback callback);

    bool tx(QString const& name);
    bool tx(QString const& name, ActuatorTxData const& data);
    bool rx(QByteArray const& data, Type const& type, qint64 const& time);

    QString firmware_version;
    // Ordered maps: replies by key (byte-wise), requests by name.
    std::map<QByteArray, RxProtocol> rx_protocol_map;
    std::map<QString, TxProtocol> tx_protocol_map;
    std::map<QString, RxCallback> rx_callback_map;
    std::map<QString, TxCallback> tx_callback_map;

private:
    struct prototype_tag
    {
    };
    // Builds the registry itself (the prototype every instance copies).
    explicit ActuatorProtocol(prototype_tag);
    bool tx_entry(QString const& name, ActuatorTxData const* data);
    bool rx_entry(QByteArray const& data, RxProtocol const& entry, qint64 const& time);
    static bool key_fits_channel(QByteArray const& key, Type type);

public:
    // --- JSON requests and replies ---
    // Builders: each writes one indented JSON object into entry.data.
    bool tx_universal_fun(TxProtocol& entry);
    bool tx_universal_fun_need_reply(TxProtocol& entry);
    bool tx_ota_custom(TxProtocol& entry);
    bool tx_get_comm_config(TxProtocol& entry);
    bool tx_get_ctrl_config(TxProtocol& entry);
    bool tx_flag_of_operation(TxProtocol& entry);
    bool tx_pid_param(TxProtocol& entry);
    bool tx_pid_param_imm(TxProtocol& entry);
    bool tx_set_control_word(TxProtocol& entry);
    bool tx_set_mode_of_operation(TxProtocol& entry);
    bool tx_set_current_control(TxProtocol& entry);
    bool tx_set_velocity_control(TxProtocol& entry);
    bool tx_set_position_control(TxProtocol& entry);
    bool tx_set_ctrl_config(TxProtocol& entry);
    bool tx_set_comm_config(TxProtocol& entry);

    // Parsers: lenient readers of one reply object. They refuse bytes that
    // are not a JSON object at all, which the dispatcher never hands them, and
    // a reply carrying a number that single precision cannot hold (1e300, a
    // non-finite value) where they read one: that is no measurement.
    bool rx_universal_fun(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_comm(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_pvc(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_pvct(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_foc_target_pvc(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_ntc_temperature(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_flag_of_operation(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_pid_param(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_pid_param_imm(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_pid_param(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_pid_param_imm(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_get_error_code(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_config(QByteArray const& data, ActuatorRxData& rx_data);

    // Lenient value readers shared by the JSON parsers.
    static float json_read_float(QJsonObject const& obj, QString const& key);
    // Whether a value can be a measurement, whichever way it arrived (a JSON
    // reply, a fast-channel frame, a register): it is judged as the single
    // the sample buffers would store. False for NaN, infinity, a number no
    // single can hold, and a magnitude of 3.4e38 and up (what a saturated or
    // garbled word reads as).
    static bool is_measurement(double value);
    static int32_t json_read_int(QJsonObject const& obj, QString const& key);
    static QString json_read_string(QJsonObject const& obj, QString const& key);
    static bool json_read_bool(QJsonObject const& obj, QString const& key);
    static QString json_read_address(QJsonObject const& obj, QString const& key);
    // An error word is a 32-bit pattern: values from 2^31 to 2^32-1 keep
    // their bits (bit 31 is a real fault bit), not collapse to "no error".
    static int32_t json_read_error_word(QJsonObject const& obj, QString const& key);

    // --- Register-IO requests and replies ---
    // The program works in degrees, the registers in radians: the single-
    // precision value nearest to 180/pi converts between them.
    static constexpr float rmaio_angle_factor = 57.29578f;

    // Host of the cloud file server that third-generation firmware images are
    // fetched from. A setting: written once at start-up by the shell, before
    // any actuator thread runs, and only read afterwards. The built-in value
    // is a reserved name that never resolves: an image that ends up on an
    // actuator must come from a host somebody configured on purpose.
    static inline QString rmaio_firmware_host = QStringLiteral("cloud-file-server.invalid");

    // "https://<host>/v3/orxv3_basic_v<version>.bin"; the communication and the
    // driver upgrade fetch the same image.
    static QString rmaio_firmware_address(QString const& ota_version);

    bool tx_rmaio_get_rt(TxProtocol& entry);
    bool tx_rmaio_get_err(TxProtocol& entry);
    bool tx_rmaio_get_pidPD_imm(TxProtocol& entry);
    bool tx_rmaio_set_pidPD_imm(TxProtocol& entry);
    bool tx_rmaio_set_ctrl_word(TxProtocol& entry);
    bool tx_rmaio_set_ctrl_mode(TxProtocol& entry);
    bool tx_rmaio_set_pffvffc(TxProtocol& entry);
    bool tx_rmaio_set_vffc(TxProtocol& entry);
    bool tx_rmaio_set_c(TxProtocol& entry);
    bool tx_rmaio_set_pvfft(TxProtocol& entry);
    bool tx_rmaio_set_pffvfft(TxProtocol& entry);
    bool tx_rmaio_set_vfft(TxProtocol& entry);
    bool tx_rmaio_set_t(TxProtocol& entry);
    bool tx_rmaio_get_ctrl_config(TxProtocol& entry);
    bool tx_rmaio_ota_custom(TxProtocol& entry);
    bool tx_rmaio_ota_driver_custom(TxProtocol& entry);
    bool tx_bypass_fun(TxProtocol& entry);

    bool rx_rmaio_get_rt(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_rmaio_get_err(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_rmaio_get_pidPD_imm(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_bypass_fun(QByteArray const& data, ActuatorRxData& rx_data);

    // --- Fast frames, log text and configuration image ---
    // Fast-channel replies: the poll byte, then big-endian IEEE floats.
    bool rx_fast_get_pvc(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_fast_get_pvct(QByteArray const& data, ActuatorRxData& rx_data);
    bool rx_fast_get_foc_target_pvc(QByteArray const& data, ActuatorRxData& rx_data);
    // Not bound to any name; kept for the fast channel's table shape.
    bool rx_fast_get_error(QByteArray const& data, ActuatorRxData& rx_data);
    bool tx_fast_fun(TxProtocol& entry);

    // Log datagram: UTF-8 text up to the first zero byte.
    bool rx_udp_log(QByteArray const& data, ActuatorRxData& rx_data);

    // Third-generation configuration image: bytes 0-3 hold, little-endian,
    // the CRC-32 of bytes 4-4095.
    static constexpr int config_image_size = 4096;
    static constexpr int config_image_crc_bytes = 4;
    // CRC-32 of bytes 4-4095 of an image of at least config_image_size bytes.
    static quint32 config_image_crc(QByteArray const& image);
    // Writes the seal into bytes 0-3; false (image untouched) when the image
    // is shorter than config_image_size.
    static bool seal_config_image(QByteArray& image);
    // True when the image is long enough and its seal matches its content.
    static bool check_config_image(QByteArray const& image);

    // Packet of "rmaio_set_ctrl_config": the caller's image, sealed.
    bool tx_rmaio_set_ctrl_config(TxProtocol& entry);
    // Image read back (FF FF over the seal's low half): seal restored, kept.
    bool rx_get_ctrl_config(QByteArray const& data, ActuatorRxData& rx_data);
    // Image written: nothing to decode, the handler only needs to run.
    bool rx_set_ctrl_config(QByteArray const& data, ActuatorRxData& rx_data);

    // --- Catalogues, error texts, type matching, versions ---
    // Everything loaded from the parameter file, published as one immutable
    // set. A reload builds a complete new set and swaps it in with one atomic
    // store; a set once published is never changed or freed, so a reader that
    // took it (current()) may keep using it, and a reference taken through
    // the catalogue members below stays valid across reloads. Reloads happen
    // only when a newer data file has been downloaded, so the sets kept alive
    // stay few and small.
    struct ParamCatalogues
    {
        QJsonObject actuator_type_json;
        QJsonObject motor_type_json;
        QJsonObject motor_hardware_type_json;
        QJsonObject actuator_comm_hardware_type_json;
        QJsonObject actuator_direction_json;
        QJsonObject motor_direction_json;
        QJsonObject v3_config_json;
        QJsonObject v3_actuator_type_json;
        QJsonObject sn_check_condition_json;
        QMap<QString, QString> config_map;

        // The set in force now; never null (an empty set before any load).
        static ParamCatalogues const* current();
    };

    // The error-code file's two tables, published the same way.
    struct ErrorCatalogues
    {
        QJsonObject v2_error_json;
        QJsonObject v3_error_json;

        static ErrorCatalogues const* current();
    };

    // Read-only face of one catalogue of the set in force. It reads like the
    // catalogue itself (value(), keys(), operator[], iteration, conversion to
    // const T&) but can never insert: an absent key only gives the default.
    // One member read sees one set; an operation that reads several
    // catalogues and must see them consistent takes Set::current() once.
    template <typename Set, typename T, T Set::*Member>
    class CatalogueView
    {
    public:
        const T& get() const { return Set::current()->*Member; }
        operator const T&() const { return get(); }
        const T* operator->() const { return &get(); }
        template <typename K>
        auto operator[](const K& key) const
        {
            return get()[key];
        }
        template <typename... A>
        auto value(const A&... args) const
        {
            return get().value(args...);
        }
        template <typename K>
        bool contains(const K& key) const
        {
            return get().contains(key);
        }
        auto keys() const { return get().keys(); }
        bool isEmpty() const { return get().isEmpty(); }
        bool empty() const { return get().isEmpty(); }
        int size() const { return int(get().size()); }
        int count() const { return int(get().size()); }
        template <typename K>
        int count(const K& key) const
        {
            return int(get().count(key));
        }
        auto begin() const { return get().constBegin(); }
        auto end() const { return get().constEnd(); }
        auto constBegin() const { return get().constBegin(); }
        auto constEnd() const { return get().constEnd(); }
        template <typename K>
        auto constFind(const K& key) const
        {
            return get().constFind(key);
        }
        template <typename K>
        auto find(const K& key) const
        {
            return get().constFind(key);
        }
    };

    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::actuator_type_json> const
        actuator_type_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::motor_type_json> const
        motor_type_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::motor_hardware_type_json> const
        motor_hardware_type_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::actuator_comm_hardware_type_json> const
        actuator_comm_hardware_type_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::actuator_direction_json> const
        actuator_direction_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::motor_direction_json> const
        motor_direction_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::v3_config_json> const v3_config_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::v3_actuator_type_json> const
        v3_actuator_type_json{};
    static inline CatalogueView<ParamCatalogues, QJsonObject, &ParamCatalogues::sn_check_condition_json> const
        sn_check_condition_json{};
    // Translated parameter label -> key in v3_config_json, in the language
    // that was active when the parameter file was last loaded.
    static inline CatalogueView<ParamCatalogues, QMap<QString, QString>, &ParamCatalogues::config_map> const
        config_map{};
    static inline CatalogueView<ErrorCatalogues, QJsonObject, &ErrorCatalogues::v2_error_json> const v2_error_json{};
    static inline CatalogueView<ErrorCatalogues, QJsonObject, &ErrorCatalogues::v3_error_json> const v3_error_json{};

    // Loaders, GUI thread only. False (and nothing changed) when the content
    // is not a JSON document.
    static bool datafile_init(QByteArray const& content);
    static bool error_code_init(QByteArray const& content);
    // The parameter catalogues from a parameter file already parsed (the
    // updater checks a download's shape on the one parse it makes).
    static void load_param_catalogues(QJsonObject const& root);

    // Name of a code in its enumeration catalogue; when none, the word for
    // unknown in the interface's language ("未知", English "Unknown").
    class ActuatorDirection
    {
    public:
        static QString get_string(int32_t value);
    };
    class ActuatorCommHardwareType
    {
    public:
        static QString get_string(int32_t value);
    };
    class MotorType
    {
    public:
        static QString get_string(int32_t value);
    };
    class MotorDirection
    {
    public:
        static QString get_string(int32_t value);
    };
    class MotorHardwareType
    {
    public:
        static QString get_string(uint32_t value);
    };

    // Choices of the enumerated third-generation parameters.
    class find_V3_config
    {
    public:
        static int get_value(QString const& key, QString const& label);
        static QString get_string(QString const& key, int value);
    };

    class MotorErrorCode
    {
    public:
        // One text per error word, same order; generation 3 reads the
        // third-generation table, anything else the JSON-generation one.
        static QVector<QString> get_error_info(QVector<qint32> const& words, int generation);
        // The text of a word without error bits, the same in every language:
        // it is stored and recorded as is, and a page shows it in its own.
        static QString const& no_error_text();
    };

    // Lists every actuator type (and its first matching sub-version) whose
    // catalogue entry equals the control configuration in rx.
    void convert_actuator_type(ActuatorRxData& rx);

    // 1 when a is newer than b, -1 when older, 0 when equal.
    static int compare_version(QString const& a, QString const& b);
    // Whether this firmware answers the measured-values poll with the torque
    // as well; older firmware knows only position, velocity and current.
    static bool reports_torque(QString const& firmware_version);
};

// --- Records (meta type) ---
// Requests cross from the pages into the actuator threads by value in queued
// signals; the shell registers the type under this name at start-up.
Q_DECLARE_METATYPE(ActuatorProtocol::ActuatorTxData)

// --- Fast frames, log text and configuration image (free function) ---
// CRC-32 of IEEE 802.3 (reflected 0xEDB88320, initial all ones, final
// complement); 0 for no bytes. The HTTP thread checks read images with it.
quint32 crc32(unsigned char* data, unsigned short length);
