/*
 * Builds the settings record from a YAML file and then the environment, and turns the configured
 * secret or secret command into the secret itself. LoadValues fills a fresh record from the file
 * first and lets environment variables overwrite it field by field, so the order of the two passes
 * decides which source wins. One table ties a YAML key and a variable name to a field, and both
 * passes walk it. Loading does not run the secret command: ResolveSecret does that when called.
 */
#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/files.hpp"
#include "base/process.hpp"
#include "config/values.hpp"

namespace melko::config {
namespace {

// The pointer to member lets both passes assign a field without naming it, so another std::string
// setting needs a member in Values and a row in kKeys, and no new code.
struct Key {
  const char* file_key;
  const char* env_name;
  std::string Values::*field;
};

constexpr Key kKeys[] = {
    {"client_id", "CLIENT_ID", &Values::ClientId},
    {"client_secret", "CLIENT_SECRET", &Values::ClientSecret},
    {"client_secret_cmd", "CLIENT_SECRET_CMD", &Values::ClientSecretCmd},
    {"port", "PORT", &Values::Port},
};

Error LoadError(const std::string& reason) { return Error("load config: load files: " + reason); }

bool HasExtensionYml(const std::string& path) {
  // The last dot of the whole path counts: "client.YML" gives ".yml" and matches, while
  // "conf.d/client" gives ".d/client" and does not.
  const auto dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".yml";
}

// Only whitespace and comments: a YAML stream without a document.
bool HoldsNoDocument(const std::string& text) {
  bool in_comment = false;
  for (char c : text) {
    if (in_comment) {
      in_comment = c != '\n';
    } else if (c == '#') {
      in_comment = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      // The first character outside a comment that is not whitespace settles it, so a '#' inside a
      // value is not reached.
      return false;
    }
  }
  return true;
}

Status ReadFileInto(const std::string& path, Values& values) {
  auto text = ReadFile(path);
  if (!text) return LoadError(text.error().message());
  // Tested before parsing, since YAML::Load turns such text into a null node, which would be
  // reported as a wrong top level instead.
  if (HoldsNoDocument(*text)) return LoadError(path + ": EOF: the file holds no YAML document");
  try {
    const YAML::Node root = YAML::Load(*text);
    if (!root.IsMap()) return LoadError(path + ": the top level must be a mapping of keys to values");
    for (const auto& key : kKeys) {
      const YAML::Node node = root[key.file_key];
      // A key that is absent or has nothing after its colon leaves the field as it was.
      if (!node.IsDefined() || node.IsNull()) continue;
      if (!node.IsScalar()) return LoadError(path + ": " + key.file_key + " must be a single value");
      // Scalar() is the text as written, so a port of 08080 stays "08080". Fields set before a
      // later key fails stay set, which does no harm because LoadValues then returns the error and
      // drops the record.
      values.*key.field = node.Scalar();
    }
  } catch (const YAML::Exception& e) {
    return LoadError(path + ": " + e.what());
  }
  return {};
}

std::string Trim(const std::string& s) {
  const auto is_space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_space(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && is_space(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The secret command's standard error as one line for a terminal: trimmed, cut to a few
// hundred bytes, control characters escaped.
std::string ShownErrorOutput(const std::string& raw) {
  constexpr std::size_t kShown = 300;
  const std::string text = Trim(raw);
  std::string out;
  // The limit counts bytes of input, not of output: 300 control characters come out as 1200
  // characters.
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // High half of the byte first, then the low half: 0x1b gives '1' and 'b', shown as \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "...";
  return out;
}

}  // namespace

Result<Values> LoadValues(const std::string& path, const Environment& env) {
  Values values;
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  // errno means something only after stat has failed, hence the test of exists first. ENOENT and
  // ENOTDIR both say there is no such file, which is allowed.
  if (!exists && errno != ENOENT && errno != ENOTDIR) {
    return LoadError("stat " + path + ": " + std::strerror(errno));
  }
  if (exists && HasExtensionYml(path)) {
    if (auto st_read = ReadFileInto(path, values); !st_read) return st_read.error();
  }
  for (const auto& key : kKeys) {
    // Whatever env returns replaces the value from the file, an empty string included.
    if (auto v = env(key.env_name)) values.*key.field = *v;
  }
  return values;
}

Result<std::string> ResolveSecret(const Values& values) {
  // The command takes precedence: with both fields set, ClientSecret is not used, not even when
  // the command fails.
  if (values.ClientSecretCmd.empty()) return values.ClientSecret;
  const auto words = SplitFields(values.ClientSecretCmd);
  if (words.empty()) return Error("client_secret_cmd: the command is empty");
  CaptureFailure failure;
  auto output = RunCapture(words, CaptureLimits{}, &failure);
  if (!output) {
    std::string text = "client_secret_cmd: " + output.error().message();
    if (const std::string shown = ShownErrorOutput(failure.error); !shown.empty()) text += ": " + shown;
    return Error(text);
  }
  // Commands usually end their output with a newline, which must not become part of the secret.
  // Whitespace inside it stays.
  return Trim(*output);
}

bool HasSecret(const Values& values) { return !values.ClientSecretCmd.empty() || !values.ClientSecret.empty(); }

}  // namespace melko::config
