// A progress bar whose shown fraction follows its target on a spring, one animation frame at a time.
#pragma once

#include <optional>
#include <string>

#include "term/cmd.hpp"
#include "term/color.hpp"
#include "term/msg.hpp"
#include "term/spring.hpp"
#include "term/style.hpp"

namespace melko::term {

// A horizontal bar of filled and empty cells with an optional percentage. SetPercent sets the target and gives
// a frame command; each FrameMsg for this bar moves the shown fraction along the spring and gives the next
// frame command, until the bar has settled on its target and gives none.
class ProgressBar {
 public:
  // A bar with a process-wide unique id, at 0.
  ProgressBar();

  // Total cells, percentage included.
  int width = 40;
  // A filled cell.
  std::string full = "█";
  // An empty cell.
  std::string empty = "░";
  // Colour of the filled cells.
  Color full_color = Color::Hex("#7571f9");
  // Colour of the empty cells.
  Color empty_color = Color::Hex("#606060");
  // Draw " 42%" after the cells.
  bool show_percentage = true;
  // Look of the percentage.
  Style percentage_style;
  // The colour profile the bar renders with; unset: the default profile of all styles.
  std::optional<ColorProfile> color_profile;

  // Changes the spring (angular frequency in radians per second, damping ratio); the default is 18 and 1.
  void SetSpringOptions(double frequency, double damping);
  // Frames per second of the animation.
  static constexpr int kFps = 60;

  // The id that this bar's frame messages carry.
  int Id() const { return id_; }
  // The target fraction, 0 to 1.
  double Percent() const { return target_; }
  // The fraction shown now.
  double ShownPercent() const { return shown_; }
  // True while frames are still coming.
  bool IsAnimating() const { return animating_; }

  // Sets the target fraction (limited to 0 to 1) and gives the command for the first frame.
  Cmd SetPercent(double fraction);
  // Handles this bar's frame messages; gives the next frame command, or none once settled.
  Cmd Update(const Msg& msg);

  // The bar at the fraction shown now.
  std::string View() const;
  // The bar at `fraction` (limited to 0 to 1), whatever is shown now.
  std::string ViewAs(double fraction) const;

 private:
  Cmd NextFrame() const;

  int id_;
  int tag_ = 0;
  double target_ = 0;
  double shown_ = 0;
  double velocity_ = 0;
  bool animating_ = false;
  Spring spring_;
};

}  // namespace melko::term
