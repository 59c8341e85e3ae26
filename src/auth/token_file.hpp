// auth.json and the lock beside it. Every process that changes the stored token does so
// while holding the lock, so a refresh token that the service rotates is never lost.
#pragma once

#include <string>

#include "auth/token.hpp"
#include "base/error.hpp"
#include "base/file_lock.hpp"
#include "base/files.hpp"

namespace melko::auth {

class TokenFile {
 public:
  explicit TokenFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  bool Exists() const;
  // Nothing at all at the path (not even a link): only then is there no stored login.
  bool Absent() const;
  // Reads and decodes the file; errors name the path.
  Result<Token> Load() const;
  // Replaces the file (owner-only) and removes copies an interrupted write left beside it.
  // Call it while holding Lock(). A failure reads "FAILED TO SAVE AUTH".
  Status Save(const Token& token) const;
  // Before a refresh: proves that the folder takes a new token file (not full, not
  // read-only), so that a refresh token the service rotates is never sent without a place to
  // keep its successor. A failure names the cause; nothing is changed.
  Result<PreparedWrite> PrepareSave(const Token& current) const;
  // Writes `token` into the prepared file. Call it while holding Lock().
  Status Save(const Token& token, PreparedWrite& prepared) const;
  // The lock on "<path>.lock", waited for as long as a token request may take.
  Result<FileLock> Lock() const;

 private:
  std::string path_;
};

}  // namespace melko::auth
