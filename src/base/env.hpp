// The process environment, passed in so that tests can supply their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace melko {

// Looks a variable up: nullopt when it is not set, the (possibly empty) value otherwise.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The real environment of this process.
Environment ProcessEnvironment();

// An XDG base folder: the one `variable` names when it holds an absolute path (a relative one
// would move with the working directory), else `$HOME/<under_home>`; "" when neither is set.
std::string XdgFolder(const Environment& env, const std::string& variable, const std::string& under_home);

}  // namespace melko
