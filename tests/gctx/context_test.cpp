/*
 * Tests how the loggers and Context turn calls into text, and how the global level filters them.
 * Each test that logs sends its output through CaptureTo into a string stream and examines the
 * text; the record test calls the formatter directly. The level is shared by the whole process, so
 * the fixture puts it back after each test.
 */
#include "gctx/context.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "gctx/log.hpp"

namespace melko::gctx {
namespace {

std::shared_ptr<spdlog::logger> CaptureTo(std::ostringstream& out) {
  auto logger = std::make_shared<spdlog::logger>("test", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
  // The bare pattern adds nothing but the line end, so the tests can compare whole records. The
  // trace level is needed because an spdlog logger starts at info and would itself drop Trace
  // records.
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::trace);
  return logger;
}

class LevelGuard : public ::testing::Test {
 protected:
  void TearDown() override { SetGlobalLevel(Level::Debug); }
};

using GctxContext = LevelGuard;

TEST_F(GctxContext, PrintlnJoinsByThePlainPrintRule) {
  std::ostringstream out;
  // Both loggers write to the same stream, so this test doesn't tell which of them Println uses.
  Context ctx(Logger(CaptureTo(out)), Logger(CaptureTo(out)), {});
  SetGlobalLevel(Level::Debug);
  ctx.Println("Shuffle set to", true);
  ctx.Println("Repeat set to", "off");
  // A space appears only between neighbours that are both not strings: 1 and 2 are separated,
  // while "x" joins directly to 2 and 3, giving "1 2x3".
  ctx.Println(1, 2, "x", 3);
  EXPECT_EQ(out.str(),
            "{\"level\":\"info\",\"message\":\"Shuffle set totrue\"}\n"
            "{\"level\":\"info\",\"message\":\"Repeat set tooff\"}\n"
            "{\"level\":\"info\",\"message\":\"1 2x3\"}\n");
}

TEST_F(GctxContext, GlobalLevelDecidesWhatIsWritten) {
  std::ostringstream out;
  Logger log(CaptureTo(out));
  SetGlobalLevel(Level::Debug);
  log.Trace("dropped");
  log.Info("kept");
  // The logger made earlier must follow each change of level, so the level can't be fixed at
  // construction.
  SetGlobalLevel(Level::Trace);
  log.Trace("now kept");
  SetGlobalLevel(Level::Warn);
  log.Info("dropped too");
  SetGlobalLevel(Level::Disabled);
  log.Error("off");
  EXPECT_EQ(out.str(),
            "{\"level\":\"info\",\"message\":\"kept\"}\n"
            "{\"level\":\"trace\",\"message\":\"now kept\"}\n");
}

TEST_F(GctxContext, RecordsPutLevelFirstAndMessageLast) {
  EXPECT_EQ(FormatJsonRecord(Level::Warn, "m", {{"key", "v"}}), R"({"level":"warn","key":"v","message":"m"})");
  // NoLevel leaves out the level member altogether.
  EXPECT_EQ(FormatJsonRecord(Level::NoLevel, "m", {}), R"({"message":"m"})");
}

TEST_F(GctxContext, ConsoleLinesCarryTimeShortLevelMessageAndFields) {
  std::ostringstream out;
  ConsoleLogger console(CaptureTo(out));
  SetGlobalLevel(Level::Trace);
  console.Trace("saving cache", {{"tosave", "{}"}});
  const std::string line = out.str();
  // 2026-12-20T06:00:00Z TRC saving cache tosave={}
  ASSERT_GE(line.size(), 20u);
  // The time varies from run to run, so only two of its separators are checked, after the size
  // assertion has made these indexes valid.
  EXPECT_EQ(line[4], '-');
  EXPECT_EQ(line[10], 'T');
  EXPECT_NE(line.find(" TRC saving cache tosave={}\n"), std::string::npos) << line;
  // Empties the stream so that the last check sees only what is written at Debug.
  out.str("");
  SetGlobalLevel(Level::Debug);
  console.Trace("dropped");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace melko::gctx
