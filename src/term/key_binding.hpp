// Key bindings: the key names that trigger an action, and how the action is described in help.
#pragma once

#include <string>
#include <vector>

#include "term/msg.hpp"

namespace melko::term {

// One action's keys and its help entry. Shown in help only when enabled and bound to at least one key.
struct KeyBinding {
  std::vector<std::string> keys;  // key names that match (see KeyMsg)
  std::string help_key;           // how the keys are written in help, for example "↑/k"
  std::string help_desc;          // what the action does, for example "up"
  bool enabled = true;            // a disabled binding neither matches nor shows in help

  // True when the binding is enabled and has at least one key.
  bool Enabled() const { return enabled && !keys.empty(); }
  // True when the binding is enabled and `key` is one of its keys.
  bool Matches(const KeyMsg& key) const;
};

// A binding of `keys`, described in help as `help_key` followed by `help_desc`.
KeyBinding Binding(std::vector<std::string> keys, std::string help_key, std::string help_desc);

}  // namespace melko::term
