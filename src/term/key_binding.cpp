/*
 * Matches a key press to an enabled binding by exact comparison of key names, and builds bindings
 * that start enabled.
 */
#include "term/key_binding.hpp"

#include <algorithm>

namespace melko::term {

bool KeyBinding::Matches(const KeyMsg& key) const {
  return enabled && std::find(keys.begin(), keys.end(), key.name) != keys.end();
}

KeyBinding Binding(std::vector<std::string> keys, std::string help_key, std::string help_desc) {
  return KeyBinding{std::move(keys), std::move(help_key), std::move(help_desc), true};
}

}  // namespace melko::term
