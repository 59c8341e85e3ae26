/*
 * Formats log records as JSON or console lines and writes them to standard error, or to the stream
 * of the ThreadLogScope active on the calling thread. Both loggers take the same path: filter by
 * the current level, format the whole line, offer it to the scope, and use their spdlog sink only
 * when there is none. The minimum level is shared by the process, except inside a scope, which has
 * its own.
 */
#include "gctx/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <ctime>
#include <nlohmann/json.hpp>

#include "base/wall_time.hpp"

namespace melko::gctx {
namespace {

// Relaxed access is enough, as no other data is published through the level.
std::atomic<Level> g_level{Level::Debug};
// The innermost scope of this thread, or null outside one. Other threads do not see it, so their
// records still go to standard error.
thread_local ThreadLogScope* t_scope = nullptr;

// Writes one finished line to this thread's scope, when it has one.
bool WroteToScope(const std::string& line) {
  if (t_scope == nullptr) return false;
  t_scope->err << line << '\n';
  t_scope->err.flush();
  return true;
}

std::shared_ptr<spdlog::logger> StderrSink(const std::string& name) {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>(name, std::move(sink));
  // The loggers hand over finished lines, so the pattern adds nothing to them, and the trace level
  // keeps spdlog from filtering a second time.
  logger->set_pattern("%v", spdlog::pattern_time_type::local);
  logger->set_level(spdlog::level::trace);
  return logger;
}

bool Enabled(Level level) {
  const Level global = GlobalLevel();
  if (global == Level::Disabled || level == Level::Disabled) return false;
  // Relies on the order of the enum: with Warn as the minimum, Info is dropped and Error passes.
  // NoLevel ranks above Panic, so only Disabled silences it.
  return static_cast<int>(level) >= static_cast<int>(global);
}

std::string_view ShortName(Level level) {
  switch (level) {
    case Level::Trace:
      return "TRC";
    case Level::Debug:
      return "DBG";
    case Level::Info:
      return "INF";
    case Level::Warn:
      return "WRN";
    case Level::Error:
      return "ERR";
    case Level::Fatal:
      return "FTL";
    case Level::Panic:
      return "PNC";
    default:
      return "???";
  }
}

}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Trace:
      return "trace";
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warn:
      return "warn";
    case Level::Error:
      return "error";
    case Level::Fatal:
      return "fatal";
    case Level::Panic:
      return "panic";
    case Level::NoLevel:
      return "";
    case Level::Disabled:
      return "disabled";
  }
  return "";
}

void SetGlobalLevel(Level level) {
  if (t_scope != nullptr) {
    t_scope->level = level;
    return;
  }
  g_level.store(level, std::memory_order_relaxed);
}
Level GlobalLevel() { return t_scope != nullptr ? t_scope->level : g_level.load(std::memory_order_relaxed); }

// Scopes nest by remembering the one they replace, so they must end in reverse order and on the
// thread that made them.
ThreadLogScope::ThreadLogScope(std::ostream& err_stream) : err(err_stream), outer_(t_scope) { t_scope = this; }
ThreadLogScope::~ThreadLogScope() { t_scope = outer_; }

std::string FormatJsonRecord(Level level, std::string_view message, std::initializer_list<Field> fields) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  if (level != Level::NoLevel) record["level"] = LevelName(level);
  // The ordered object keeps insertion order, and assigning an existing key replaces its value in
  // place. A field called "level" therefore overrides the level, and one called "message" loses
  // its value to the real message.
  for (const auto& f : fields) record[f.key] = f.value;
  record["message"] = message;
  // Invalid UTF-8 is replaced; the default handler would throw from inside a log call.
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Logger::Logger() : Logger(StderrSink("melko")) {}
Logger::Logger(std::shared_ptr<spdlog::logger> sink) : sink_(std::move(sink)) {}

void Logger::Log(Level level, std::string_view message, std::initializer_list<Field> fields) const {
  if (!Enabled(level)) return;
  std::string record = FormatJsonRecord(level, message, fields);
  if (WroteToScope(record)) return;
  // The spdlog level is a fixed one that passes the sink; the real level is already in the text.
  sink_->log(spdlog::level::info, record);
}

ConsoleLogger::ConsoleLogger() : ConsoleLogger(StderrSink("melko-console")) {}
ConsoleLogger::ConsoleLogger(std::shared_ptr<spdlog::logger> sink) : sink_(std::move(sink)) {}

void ConsoleLogger::Log(Level level, std::string_view message, std::initializer_list<Field> fields) const {
  if (!Enabled(level)) return;
  const WallTime now = RealClock().Now();
  std::string line = FormatRfc3339(WallTime{now.unix_seconds, 0}, Zone::Local);
  line += ' ';
  line += ShortName(level);
  line += ' ';
  line += message;
  for (const auto& f : fields) {
    line += ' ';
    line += f.key;
    line += '=';
    line += f.value;
  }
  if (WroteToScope(line)) return;
  sink_->log(spdlog::level::info, line);
}

const ConsoleLogger& Console() {
  // Built on the first call; the language makes that initialisation thread-safe.
  static const ConsoleLogger logger;
  return logger;
}

// Skips the level check, so the line appears even when logging is disabled.
void LogStandard(std::string_view message) {
  const WallTime now = RealClock().Now();
  std::time_t t = static_cast<std::time_t>(now.unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + " " + std::string(message);
  if (WroteToScope(line)) return;
  // Added only now because WroteToScope appends its own newline.
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace melko::gctx
