#pragma once

#include <array>
#include <cstdint>

// One simulated joint: a rigid load on a current-controlled motor, behind the
// drive's control loops. Everything inside is SI at the output shaft: radians,
// radians per second, amperes, newton-metres, degrees Celsius, volts.
class MotorModel
{
public:
    enum class Mode { Position, Velocity, Current, Pd, TorquePosition, TorqueVelocity, Torque };

    struct Gains
    {
        double position_kp = 20.0; // velocity command per radian of position error
        double velocity_kp = 0.5;  // amperes per rad/s of velocity error
        double velocity_ki = 5.0;  // amperes per radian of integrated velocity error
        double pd_kp = 20.0;       // newton-metres per radian
        double pd_kd = 0.5;        // newton-metres per rad/s
    };

    // The plant's fixed limits, which a third-generation configuration
    // image reports too.
    static constexpr double torque_constant = 1.0;                         // Nm per A at the output
    static constexpr double position_limit = 4.0 * 3.14159265358979323846; // two turns each way

    // Error bits of word 0; the other words stay 0.
    static constexpr std::int32_t error_position_limit = 0x04;
    static constexpr std::int32_t error_armature_overheat = 0x08;
    static constexpr std::int32_t error_mos_overheat = 0x10;

    MotorModel();

    // Moves the model on by `seconds` in fixed 1 ms steps.
    void advance(double seconds);

    bool enable();            // false while calibrating or an error is latched
    void disable();           // also clears latched errors whose cause is gone
    bool start_calibration(); // only while disabled
    void zero_position();
    void set_mode(Mode mode);

    void set_position_target(double rad);
    void set_velocity_target(double rad_s);
    void set_current_target(double amperes);
    void set_torque_target(double nm);
    void set_velocity_ff(double rad_s);
    void set_current_ff(double amperes);
    void set_torque_ff(double nm);

    // A hand on the joint: while disabled (and not calibrating) the joint
    // turns at `rad_s` as a hand moves it; 0 lets go, and the joint coasts
    // to rest. An enabled joint's drive holds against it.
    void set_hand(double rad_s);

    void set_gains(Gains const& g) { gains = g; }
    Gains const& current_gains() const { return gains; }
    void set_limits(double max_current_a, double max_speed_rad_s);

    bool is_enabled() const { return enabled; }
    bool is_calibrating() const { return calibrating_left > 0.0; }
    bool consume_calibration_done();
    Mode mode() const { return control_mode; }

    double position() const { return raw_position - zero_offset; }
    double velocity() const { return speed; }
    double current() const { return measured_current; }
    double torque() const { return measured_current * torque_constant; }
    double foc_target_position() const { return position_target - zero_offset; }
    double foc_target_velocity() const { return velocity_command; }
    double foc_target_current() const { return current_command; }
    double mos_temperature() const { return mos_temp; }
    double armature_temperature() const { return armature_temp; }
    double bus_voltage() const { return 48.0 - 0.1 * (measured_current < 0 ? -measured_current : measured_current); }
    std::array<std::int32_t, 8> error_words() const;

    // Set-points as they stand (for register reads), in model units.
    double position_target_value() const { return position_target - zero_offset; }
    double velocity_target_value() const { return velocity_target; }
    double current_target_value() const { return current_target; }
    double torque_target_value() const { return torque_target; }
    double velocity_ff_value() const { return velocity_ff; }
    double current_ff_value() const { return current_ff; }
    double torque_ff_value() const { return torque_ff; }

private:
    void step(double dt);
    void hold_here();
    double clamp_current(double amperes) const;

    // Plant.
    double const inertia = 0.01;       // kg m^2
    double const viscous = 0.05;       // Nm per rad/s
    double const coulomb = 0.1;        // Nm
    double const current_tau = 0.0005; // s, current loop lag
    double const ambient = 25.0;

    double max_current = 10.0;
    double max_speed = 30.0;

    Gains gains;
    Mode control_mode = Mode::Position;
    bool enabled = false;
    double calibrating_left = 0.0;
    bool calibration_done = false;
    std::int32_t latched_errors = 0;

    double hand = 0.0; // rad/s; 0: no hand on the joint

    double raw_position = 0.0;
    double zero_offset = 0.0;
    double speed = 0.0;
    double measured_current = 0.0;
    double integral = 0.0;
    double velocity_command = 0.0;
    double current_command = 0.0;
    double mos_temp = 25.0;
    double armature_temp = 25.0;

    double position_target = 0.0; // raw frame
    double velocity_target = 0.0;
    double current_target = 0.0;
    double torque_target = 0.0;
    double velocity_ff = 0.0;
    double current_ff = 0.0;
    double torque_ff = 0.0;
};
