// A damped spring for animations: moves a value towards a target, with a given stiffness and damping.
#pragma once

namespace melko::term {

// Steps a damped harmonic oscillator by a fixed time step, from the exact solution of its equation
// (so a step neither gains energy nor depends on how many steps came before).
class Spring {
 public:
  // `time_step` in seconds; `angular_frequency` in radians per second (how stiff); `damping_ratio` below 1
  // overshoots, 1 is critically damped, above 1 creeps.
  Spring(double time_step, double angular_frequency, double damping_ratio);

  // Moves `position` and `velocity` one time step towards `target`.
  void Update(double& position, double& velocity, double target) const;

 private:
  double pos_pos_ = 1;  // new offset per old offset
  double pos_vel_ = 0;  // new offset per old velocity
  double vel_pos_ = 0;  // new velocity per old offset
  double vel_vel_ = 1;  // new velocity per old velocity
};

}  // namespace melko::term
