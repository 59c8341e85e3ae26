// Leveled loggers: JSON lines for the run context, console lines for the package logger.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace melko::gctx {

// Lowest first; NoLevel records carry no level field; Disabled switches everything off.
enum class Level { Trace, Debug, Info, Warn, Error, Fatal, Panic, NoLevel, Disabled };

// The name written into records ("trace", "debug", "info", "warn", ...).
std::string_view LevelName(Level level);

// The process-wide minimum level; read and written atomically. On a thread inside a
// ThreadLogScope both act on that scope's level instead.
void SetGlobalLevel(Level level);
Level GlobalLevel();

// The logging of one run that another process asked this one to make: while it lives, every
// record written on the constructing thread goes to `err` (not standard error), filtered by a
// level of its own that starts at debug, as a process starts.
class ThreadLogScope {
 public:
  explicit ThreadLogScope(std::ostream& err);
  ~ThreadLogScope();
  ThreadLogScope(const ThreadLogScope&) = delete;
  ThreadLogScope& operator=(const ThreadLogScope&) = delete;

  std::ostream& err;
  Level level = Level::Debug;

 private:
  ThreadLogScope* outer_;
};

struct Field {
  std::string key;
  std::string value;
};

// Writes one JSON object per record to its sink (standard error by default), level first
// and message last, no time. Its own minimum level is trace, so the global level decides.
class Logger {
 public:
  Logger();  // standard error
  explicit Logger(std::shared_ptr<spdlog::logger> sink);

  void Log(Level level, std::string_view message, std::initializer_list<Field> fields = {}) const;
  void Trace(std::string_view message, std::initializer_list<Field> fields = {}) const {
    Log(Level::Trace, message, fields);
  }
  void Info(std::string_view message, std::initializer_list<Field> fields = {}) const {
    Log(Level::Info, message, fields);
  }
  void Warn(std::string_view message, std::initializer_list<Field> fields = {}) const {
    Log(Level::Warn, message, fields);
  }
  void Error(std::string_view message, std::initializer_list<Field> fields = {}) const {
    Log(Level::Error, message, fields);
  }
  Level level() const { return Level::Trace; }

 private:
  std::shared_ptr<spdlog::logger> sink_;
};

// The package-level logger: human-readable lines on standard error with an RFC 3339 time,
// a three-letter level ("TRC"), the message and key=value fields.
class ConsoleLogger {
 public:
  ConsoleLogger();  // standard error
  explicit ConsoleLogger(std::shared_ptr<spdlog::logger> sink);

  void Log(Level level, std::string_view message, std::initializer_list<Field> fields = {}) const;
  void Trace(std::string_view message, std::initializer_list<Field> fields = {}) const {
    Log(Level::Trace, message, fields);
  }

 private:
  std::shared_ptr<spdlog::logger> sink_;
};

// The process's package-level console logger.
const ConsoleLogger& Console();

// Formats one JSON record the way Logger writes it (exposed for tests and for callers that
// need the text itself).
std::string FormatJsonRecord(Level level, std::string_view message, std::initializer_list<Field> fields);

// Writes a plain timestamped line to standard error, for failures that end the process.
void LogStandard(std::string_view message);

}  // namespace melko::gctx
