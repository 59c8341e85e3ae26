// A run served for another process logs to that run's standard error at that run's level, and
// leaves the process's own level alone.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "gctx/context.hpp"
#include "gctx/log.hpp"

namespace melko::gctx {
namespace {

TEST(ThreadLogScope, RecordsAndLevelStayWithTheScopesThread) {
  SetGlobalLevel(Level::Debug);
  std::ostringstream captured;
  {
    ThreadLogScope scope(captured);
    const Context ctx = NewContext();
    ctx.log.Trace("dropped at debug");
    SetGlobalLevel(Level::Trace);  // what --verbose does in the served run
    EXPECT_EQ(GlobalLevel(), Level::Trace);
    ctx.log.Trace("kept at trace");
    ctx.Println("Shuffle set to", true);
    Console().Trace("cache line");
    std::thread other([] { EXPECT_EQ(GlobalLevel(), Level::Debug) << "another thread keeps the process's level"; });
    other.join();
  }
  EXPECT_EQ(GlobalLevel(), Level::Debug) << "the process's level is untouched";
  const std::string text = captured.str();
  EXPECT_EQ(text.find("dropped at debug"), std::string::npos);
  EXPECT_EQ(text.rfind("{\"level\":\"trace\",\"message\":\"kept at trace\"}\n"
                       "{\"level\":\"info\",\"message\":\"Shuffle set totrue\"}\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find(" TRC cache line\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace melko::gctx
