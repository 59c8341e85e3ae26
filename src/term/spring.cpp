/*
 * Moves a value towards a target as a damped spring does. The constructor does the costly maths
 * once and reduces it to four factors; each update then takes a few multiplications. Position and
 * velocity stay with the caller, so one spring can drive several values.
 */
#include "term/spring.hpp"

#include <algorithm>
#include <cmath>

namespace melko::term {

Spring::Spring(double time_step, double angular_frequency, double damping_ratio) {
  const double dt = std::max(0.0, time_step);
  const double w = std::max(0.0, angular_frequency);
  const double zeta = std::max(0.0, damping_ratio);
  constexpr double kEpsilon = 1e-4;
  // Without stiffness nothing pulls towards the target: velocity stays as it is and position
  // drifts by velocity * dt.
  if (w < kEpsilon) {
    pos_pos_ = 1;
    pos_vel_ = dt;
    vel_pos_ = 0;
    vel_vel_ = 1;
    return;
  }
  // Close to a ratio of 1 the roots below approach 0 and are divided by, so a narrow band around 1
  // takes the critical formula.
  if (zeta > 1 + kEpsilon) {
    // Over-damped: two decaying exponentials.
    const double z = w * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * w + z, r2 = -zeta * w - z;
    const double e1 = std::exp(r1 * dt), e2 = std::exp(r2 * dt);
    const double inv = 1 / (r1 - r2);
    pos_pos_ = (-r2 * e1 + r1 * e2) * inv;
    pos_vel_ = (e1 - e2) * inv;
    vel_pos_ = (-r1 * r2 * e1 + r1 * r2 * e2) * inv;
    vel_vel_ = (r1 * e1 - r2 * e2) * inv;
  } else if (zeta < 1 - kEpsilon) {
    // Under-damped: a decaying oscillation.
    const double alpha = w * std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * w * dt);
    const double c = std::cos(alpha * dt), s = std::sin(alpha * dt);
    pos_pos_ = e * (c + zeta * w * s / alpha);
    pos_vel_ = e * s / alpha;
    vel_pos_ = -e * w * w * s / alpha;
    vel_vel_ = e * (c - zeta * w * s / alpha);
  } else {
    // Critically damped: the fastest approach without overshoot.
    const double e = std::exp(-w * dt);
    pos_pos_ = e * (1 + w * dt);
    pos_vel_ = e * dt;
    vel_pos_ = -e * w * w * dt;
    vel_vel_ = e * (1 - w * dt);
  }
}

void Spring::Update(double& position, double& velocity, double target) const {
  const double offset = position - target;
  // Computed before velocity is overwritten, since both results need its old value.
  const double new_offset = offset * pos_pos_ + velocity * pos_vel_;
  velocity = offset * vel_pos_ + velocity * vel_vel_;
  position = target + new_offset;
}

}  // namespace melko::term
