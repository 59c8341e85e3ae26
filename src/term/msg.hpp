// Messages: everything that reaches a model's Update (keys, window sizes, mouse, timers, custom values).
#pragma once

#include <any>
#include <chrono>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace melko::term {

// A key press. Its name is what bindings and models compare against:
// "alt+" in front when Alt was held; typed characters as themselves ("a", "é", "東", " " for space);
// other keys by name: "enter", "esc", "backspace", "tab", "shift+tab", "up", "down", "left", "right",
// "pgup", "pgdown", "home", "end", "insert", "delete", "f1".."f12", "ctrl+a".."ctrl+z",
// and modified cursor keys such as "ctrl+up" or "shift+left".
struct KeyMsg {
  std::string name;  // the full key name, "alt+" prefix included
  std::string text;  // the typed character (UTF-8) for character keys, also when Alt was held; else empty
  bool alt = false;  // Alt was held

  // True for a typed character without Alt: text an input should insert.
  bool IsTyped() const { return !text.empty() && !alt; }
  // The full key name.
  const std::string& String() const { return name; }
};

// The key message a key of the given name produces ("ctrl+c", "alt+x", "é", " ").
KeyMsg Key(std::string_view name);

// Buttons a mouse report can name.
enum class MouseButton { kNone, kLeft, kMiddle, kRight, kWheelUp, kWheelDown, kWheelLeft, kWheelRight };

// What the mouse did.
enum class MouseAction { kPress, kRelease, kMotion };

// A mouse report (only terminals that send them anyway: mouse reporting is never switched on).
struct MouseMsg {
  int x = 0;                                 // column, from 0
  int y = 0;                                 // line, from 0
  MouseButton button = MouseButton::kNone;   // which button or wheel direction
  MouseAction action = MouseAction::kPress;  // press, release or motion
  bool alt = false;                          // Alt was held
  bool ctrl = false;                         // Ctrl was held
  bool shift = false;                        // Shift was held
};

// The terminal's size, sent once at start and after every change.
struct WindowSizeMsg {
  int width = 0;   // columns
  int height = 0;  // lines
};

// One animation frame of a progress bar: carries the bar's id and the animation it belongs to.
struct FrameMsg {
  int id = 0;   // the bar that asked for the frame
  int tag = 0;  // the animation run; frames of an older run are ignored
};

// A timer message, as delivered by a tick command without a function of its own.
struct TickMsg {
  std::chrono::system_clock::time_point time;  // when the timer fired
  int id = 0;                                  // free for the sender to tell timers apart
};

// Ends the program; produced by the quit command.
struct QuitMsg {};

// Puts a text on the terminal's clipboard; produced by SetClipboard, handled by the program.
struct ClipboardMsg {
  std::string text;
};

// Suspends the program as ctrl+z does in a shell; produced by Suspend, handled by the program, which
// sends a window size again once it is continued.
struct SuspendMsg {};

// A message: one of the kinds above, or any value of a model's own type (kept in a std::any).
class Msg {
 public:
  using Builtin = std::variant<KeyMsg, WindowSizeMsg, MouseMsg, FrameMsg, TickMsg, QuitMsg, std::any>;

  // Wraps a value: a built-in message kind is kept as itself, any other type as a custom message.
  template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Msg>>>
  Msg(T&& value)  // NOLINT(google-explicit-constructor): messages are built from plain values everywhere
      : value_(Wrap(std::forward<T>(value))) {}

  // The message as T, or nullptr when it is of another kind.
  template <class T>
  const T* As() const {
    if constexpr (IsBuiltin<T>()) {
      return std::get_if<T>(&value_);
    } else {
      const auto* any = std::get_if<std::any>(&value_);
      return any ? std::any_cast<T>(any) : nullptr;
    }
  }

  // True when the message is a T.
  template <class T>
  bool Is() const {
    return As<T>() != nullptr;
  }

 private:
  template <class T>
  static constexpr bool IsBuiltin() {
    using D = std::decay_t<T>;
    return std::is_same_v<D, KeyMsg> || std::is_same_v<D, WindowSizeMsg> || std::is_same_v<D, MouseMsg> ||
           std::is_same_v<D, FrameMsg> || std::is_same_v<D, TickMsg> || std::is_same_v<D, QuitMsg> ||
           std::is_same_v<D, std::any>;
  }

  template <class T>
  static Builtin Wrap(T&& value) {
    if constexpr (IsBuiltin<T>()) {
      return Builtin(std::in_place_type<std::decay_t<T>>, std::forward<T>(value));
    } else {
      return Builtin(std::in_place_type<std::any>, std::any(std::forward<T>(value)));
    }
  }

  Builtin value_;
};

}  // namespace melko::term
