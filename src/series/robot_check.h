#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

class ActuatorThread;
class DevItemManager;
class DevListManager;
class NotifyManager;
class QAbstractButton;
class QButtonGroup;
class QCloseEvent;
class Ui_RobotCheck;

// The robot self-check wizard: model choice, then presence, version,
// configuration and assembly-direction checks of the chosen model's
// actuators, as the robot-type data file describes them. The wizard, its
// steps and the first three checks are defined in robot_check.cpp, the
// assembly-direction check (preparation, motion, restore, its buttons) in
// robot_check_assembly.cpp.
class RobotCheck : public QWidget
{
    Q_OBJECT

public:
    // Parses the robot-type data file and refills both tables; false (and
    // the tables unchanged) when the file is not JSON.
    static bool robot_type_file_init(QByteArray const& data);

    // Model name to model object (address to actuator entry, plus "pid").
    static inline QJsonObject robot_type_config_json;
    // Model name to region prefix to the region's addresses, in the key
    // order of the model object.
    static inline QMap<QString, QMap<QString, QVector<QString>>> robot_type_ip;

    RobotCheck(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~RobotCheck() override;

    void retranslateUi();
    void jump_step(int& step);
    void ip_check();
    void edition_check(QString comm, QString drv);
    void config_check();
    bool assembly_check_prepare(int region);

    Ui_RobotCheck* ui = nullptr;
    NotifyManager* notify_manager = nullptr; // not owned
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
    int step = 0;
    QString selected_robot_type;
    QVector<QString> present_ips;
    QTimer edition_timer;
    QTimer config_timer;
    QTimer prepare_timer;
    QTimer motion_timer;
    QTimer restore_timer;
    QString input_comm_version;
    QString input_drv_version;
    // Actuators that answered the version check's request, and the
    // connections that listen for those answers.
    QSet<QString> edition_answers;
    QList<QMetaObject::Connection> edition_connections;
    QVector<QString> region_ips;
    int region_ip_index = 0;
    bool is_forward = false;
    unsigned int continue_num = 0;
    int region_id = 0;
    QString html_template;
    bool saved_pid_flag = false;
    float saved_position_kp_imm = 0.0f;
    float saved_velocity_kp_imm = 0.0f;
    float saved_velocity_ki_imm = 0.0f;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // An actuator's own flag and gains, read (and the read confirmed by its
    // reply) before the check wrote anything to it. Kept until the restore
    // has verified them back on that same actuator.
    struct saved_t
    {
        bool pid_flag = false;
        float position_kp = 0.0f;
        float velocity_kp = 0.0f;
        float velocity_ki = 0.0f;
    };

    QString region_text(QString const& ip) const;
    // The area's name and the address, as the results name an actuator.
    QString region_and_ip(QString const& ip) const;
    static QString result_separator();
    QJsonObject entry_of(QString const& ip) const;
    DevItemManager* live_entry(QString const& ip) const;
    QString current_ip() const;
    void show_prompt(QString const& text, QString const& ip, bool forward);
    void set_buttons(bool continue_on, bool retry_on, bool skip_on, bool disable_on, bool return_on);
    void hide_prepare_buttons();
    void hide_motion_buttons();
    void show_motion_buttons();
    // What the wizard tells a joint: the disable or the enable word, the
    // position mode, or the position `target`.
    enum class Order { disable, enable, position_mode, target };
    void send(DevItemManager* entry, Order order);
    void send_gains(DevItemManager* entry, float kp, float vkp, float vki);
    void send_flags(DevItemManager* entry, int pid_flag);
    void hook(ActuatorThread* thread);

    void start_prepare();
    void start_motion();
    void start_restore(QString const& ip);
    void restore_next();
    void abort_motion();
    void prepare_tick();
    void motion_tick();
    void restore_tick();
    void end_motion(QString const& message, bool html, bool forward_picture, bool disable, bool clear_flag,
                    bool reset_lost);
    void continue_clicked();
    // The operator's Disable: the joint is disabled, and a motion under way
    // on it ends there, not done.
    void disable_clicked();
    void next_actuator(bool from_skip);
    void next_region();
    void after_restore(std::function<void()> advance);

    QButtonGroup* model_group = nullptr;
    QButtonGroup* region_group = nullptr;

    // Which actuator each worker acts on, fixed when it starts, and its step.
    QString prepare_ip;
    QString motion_ip;
    QString restore_ip;
    // Actuators left with the temporary values while another's restore was
    // under way, restored in turn after it.
    QVector<QString> restore_queue;
    int acp_num = 0;
    int ac_num = 0;
    int acpost_num = 0;
    int lost_num = 0;
    int wait_ticks = 0;
    // Ticks the motion has waited for a fresh position before its first
    // target, and at most how many (about a second in all).
    int position_wait_ticks = 0;
    static constexpr int position_wait_limit = 8;
    // The last motion reached its target; only then does "continue" go on.
    bool motion_passed = false;
    // What the joint's owner had been told when the motion last acted: a
    // command since (the wizard's Disable, another page's word) is the
    // operator's, and the motion gives up rather than override it.
    quint64 motion_commands = 0;
    float target = 0.0f;
    QHash<QString, saved_t> saved;
    // Replies seen per address since the last read was sent.
    QHash<QString, int> flag_replies;
    QHash<QString, int> gain_replies;
    QHash<ActuatorThread*, bool> hooked;
    // What runs once the restore under way has verified its values.
    std::function<void()> pending_advance;
    // Bumped whenever the check is left, so that delayed advances planned
    // before do nothing.
    int session = 0;
};
