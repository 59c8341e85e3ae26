/*
 * Reads and replaces the token file and hands out the lock that guards it. A save goes either in
 * one step or in two: PrepareSave reserves the space before a new token exists, and the second
 * Save commits the text into it. No method here takes the lock for another, so the caller keeps it
 * over the whole load, refresh and save.
 */
#include "auth/token_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "base/files.hpp"

namespace melko::auth {
namespace {

// Longer than one token request may take (the transport gives up after 20 s).
constexpr std::chrono::seconds kLockPatience{30};
// Room for a renewed token however the service grows its values.
constexpr std::size_t kMinTokenReserve = 8192;

Error SaveFailed(const Error& cause) {
  return Error::Wrap(
      "FAILED TO SAVE AUTH: %w (the stored login is kept as it was; melko uses it again once the folder can be "
      "written)",
      cause);
}

}  // namespace

bool TokenFile::Exists() const { return PathExists(path_); }

// Uses lstat where Exists follows links, so a dangling link is neither existing nor absent. Other
// failures, such as a folder that may not be searched, also count as not absent.
bool TokenFile::Absent() const {
  struct stat st {};
  return lstat(path_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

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
  if (auto written = WriteFileAtomic(path_, *text, 0600); !written) return SaveFailed(written.error());
  // Deletes by name prefix, whichever process made the file, so it must come after the rename.
  RemoveStaleTemporaries(path_);
  return {};
}

Result<PreparedWrite> TokenFile::PrepareSave(const Token& current) const {
  auto text = EncodeTokenFile(current);
  if (!text) return text.error();
  // A 1500-byte text reserves 8192 bytes, a 5000-byte one 10000.
  auto prepared = PreparedWrite::Prepare(path_, 0600, std::max(kMinTokenReserve, 2 * text->size()));
  if (!prepared) return SaveFailed(prepared.error());
  return prepared;
}

Status TokenFile::Save(const Token& token, PreparedWrite& prepared) const {
  auto text = EncodeTokenFile(token);
  if (!text) return text.error();
  if (auto written = prepared.Commit(*text); !written) return SaveFailed(written.error());
  RemoveStaleTemporaries(path_);
  return {};
}

// A separate file, because a save puts a new file at path_, and a lock on the old one would not
// hold back a process that opens the new one.
Result<FileLock> TokenFile::Lock() const { return FileLock::Acquire(path_ + ".lock", kLockPatience); }

}  // namespace melko::auth
