#include "auth/token_file.hpp"

#include <chrono>

#include "base/files.hpp"

namespace melko::auth {
namespace {

// Longer than one token request may take (the transport gives up after 20 s).
constexpr std::chrono::seconds kLockPatience{30};

}  // namespace

bool TokenFile::Exists() const { return PathExists(path_); }

Result<Token> TokenFile::Load() const {
  auto text = ReadFile(path_);
  if (!text) return text.error();
  auto token = DecodeTokenFile(*text);
  if (!token) return Error(path_ + ": " + token.error().message());
  return token;
}

Status TokenFile::Save(const Token& token) const {
  auto text = EncodeTokenFile(token);
  if (!text) return text.error();
  // The token file holds secrets: owner-only, and replaced in one step.
  if (!WriteFileAtomic(path_, *text, 0600)) return Error("FAILED TO SAVE AUTH");
  RemoveStaleTemporaries(path_);
  return {};
}

Result<FileLock> TokenFile::Lock() const { return FileLock::Acquire(path_ + ".lock", kLockPatience); }

}  // namespace melko::auth
