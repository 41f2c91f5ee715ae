#include "motor_model.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double step_seconds = 0.001;
// A long idle gap is not replayed step by step: after a minute everything has
// settled (thermal time constants are tens of seconds), so only the last minute counts.
constexpr double longest_replay = 60.0;
constexpr double calibration_seconds = 1.5;
constexpr double armature_trip = 100.0;
constexpr double mos_trip = 90.0;

double finite_or_zero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}
} // namespace

MotorModel::MotorModel() = default;

void MotorModel::advance(double seconds)
{
    if (!(seconds > 0.0))
        return;
    seconds = std::min(seconds, longest_replay);
    auto const steps = static_cast<long>(seconds / step_seconds);
    for (long i = 0; i < steps; ++i)
        step(step_seconds);
}

bool MotorModel::enable()
{
    if (is_calibrating() || latched_errors != 0)
        return false;
    if (!enabled) {
        enabled = true;
        hold_here();
    }
    return true;
}

void MotorModel::disable()
{
    enabled = false;
    integral = 0.0;
    velocity_command = 0.0;
    current_command = 0.0;
    // A latched fault clears on the disable word once its cause is gone.
    std::int32_t still = 0;
    if (armature_temp >= armature_trip - 10.0)
        still |= latched_errors & error_armature_overheat;
    if (mos_temp >= mos_trip - 10.0)
        still |= latched_errors & error_mos_overheat;
    latched_errors = still;
}

bool MotorModel::start_calibration()
{
    if (enabled || is_calibrating())
        return false;
    calibrating_left = calibration_seconds;
    return true;
}

bool MotorModel::consume_calibration_done()
{
    bool const done = calibration_done;
    calibration_done = false;
    return done;
}

void MotorModel::zero_position()
{
    zero_offset = raw_position;
}

void MotorModel::set_mode(Mode mode)
{
    if (mode == control_mode)
        return;
    control_mode = mode;
    // Switching modes must not make the joint jump to a stale target.
    hold_here();
}

void MotorModel::set_position_target(double rad)
{
    position_target = finite_or_zero(rad) + zero_offset;
}
void MotorModel::set_velocity_target(double rad_s)
{
    velocity_target = finite_or_zero(rad_s);
}
void MotorModel::set_current_target(double amperes)
{
    current_target = finite_or_zero(amperes);
}
void MotorModel::set_torque_target(double nm)
{
    torque_target = finite_or_zero(nm);
}
void MotorModel::set_velocity_ff(double rad_s)
{
    velocity_ff = finite_or_zero(rad_s);
}
void MotorModel::set_current_ff(double amperes)
{
    current_ff = finite_or_zero(amperes);
}
void MotorModel::set_torque_ff(double nm)
{
    torque_ff = finite_or_zero(nm);
}

void MotorModel::set_hand(double rad_s)
{
    hand = finite_or_zero(rad_s);
}

void MotorModel::set_limits(double max_current_a, double max_speed_rad_s)
{
    if (std::isfinite(max_current_a) && max_current_a > 0.0)
        max_current = std::min(max_current_a, 200.0);
    if (std::isfinite(max_speed_rad_s) && max_speed_rad_s > 0.0)
        max_speed = std::min(max_speed_rad_s, 1000.0);
}

std::array<std::int32_t, 8> MotorModel::error_words() const
{
    std::array<std::int32_t, 8> words{};
    words[0] = latched_errors;
    return words;
}

void MotorModel::hold_here()
{
    position_target = raw_position;
    velocity_target = 0.0;
    current_target = 0.0;
    torque_target = 0.0;
    velocity_ff = 0.0;
    current_ff = 0.0;
    torque_ff = 0.0;
    integral = 0.0;
}

double MotorModel::clamp_current(double amperes) const
{
    return std::clamp(finite_or_zero(amperes), -max_current, max_current);
}

void MotorModel::step(double dt)
{
    // Control law of the active mode: a current command.
    double command = 0.0;
    velocity_command = 0.0;
    if (enabled) {
        switch (control_mode) {
        case Mode::Position:
        case Mode::Velocity: {
            if (control_mode == Mode::Position)
                velocity_command = gains.position_kp * (position_target - raw_position) + velocity_ff;
            else
                velocity_command = velocity_target;
            velocity_command = std::clamp(velocity_command, -max_speed, max_speed);
            double const error = velocity_command - speed;
            integral += error * dt;
            // No wind-up beyond what the current limit can deliver.
            if (gains.velocity_ki != 0.0) {
                double const bound = max_current / std::fabs(gains.velocity_ki);
                integral = std::clamp(integral, -bound, bound);
            }
            command = gains.velocity_kp * error + gains.velocity_ki * integral + current_ff;
            break;
        }
        case Mode::Current:
            command = current_target;
            break;
        case Mode::Pd:
            velocity_command = velocity_ff;
            command = (gains.pd_kp * (position_target - raw_position) + gains.pd_kd * (velocity_ff - speed))
                          / torque_constant
                      + current_ff;
            break;
        case Mode::TorquePosition:
            velocity_command = velocity_ff;
            command = (gains.pd_kp * (position_target - raw_position) + gains.pd_kd * (velocity_ff - speed) + torque_ff)
                      / torque_constant;
            break;
        case Mode::TorqueVelocity:
            velocity_command = velocity_target;
            command = (gains.pd_kd * (velocity_target - speed) + torque_ff) / torque_constant;
            break;
        case Mode::Torque:
            command = (torque_target + torque_ff) / torque_constant;
            break;
        }
    } else if (is_calibrating()) {
        // The calibration routine turns the rotor gently back and forth.
        double const phase = (calibration_seconds - calibrating_left) / calibration_seconds;
        command = 0.8 * std::sin(2.0 * 3.14159265358979323846 * 2.0 * phase);
        calibrating_left -= dt;
        if (calibrating_left <= 0.0) {
            calibrating_left = 0.0;
            calibration_done = true;
        }
    }
    current_command = clamp_current(command);

    // Current loop: first-order lag, solved exactly so any step size is stable.
    measured_current += (current_command - measured_current) * (1.0 - std::exp(-dt / current_tau));

    // Joint dynamics with viscous and Coulomb friction; a hand on a limp
    // joint sets its speed whatever the friction.
    double const drive = measured_current * torque_constant;
    double net = drive - viscous * speed;
    if (hand != 0.0 && !enabled && !is_calibrating()) {
        speed = hand;
    } else if (std::fabs(speed) < 1e-4 && std::fabs(net) <= coulomb) {
        speed = 0.0;
        net = 0.0;
    } else {
        net -= coulomb * (speed > 0 ? 1.0 : (speed < 0 ? -1.0 : (net > 0 ? 1.0 : -1.0)));
        double const next = speed + net / inertia * dt;
        // Friction can stop the joint but never reverse it within one step.
        speed = (speed != 0.0 && (next > 0) != (speed > 0) && std::fabs(drive) <= coulomb) ? 0.0 : next;
    }
    speed = std::clamp(speed, -2.0 * max_speed, 2.0 * max_speed);
    raw_position += speed * dt;
    if (raw_position > position_limit || raw_position < -position_limit) {
        raw_position = std::clamp(raw_position, -position_limit, position_limit);
        speed = 0.0;
        if (enabled)
            latched_errors |= error_position_limit;
    }

    // Copper and MOS losses heat with the square of the current; both cool toward ambient.
    double const i2 = measured_current * measured_current;
    armature_temp += (0.1 * i2 - 0.05 * (armature_temp - ambient)) * dt;
    mos_temp += (0.05 * i2 - 0.1 * (mos_temp - ambient)) * dt;
    if (armature_temp > armature_trip)
        latched_errors |= error_armature_overheat;
    if (mos_temp > mos_trip)
        latched_errors |= error_mos_overheat;
    // Any latched fault trips the drive, as a protective stop.
    if (enabled && latched_errors != 0) {
        enabled = false;
        integral = 0.0;
    }
}
