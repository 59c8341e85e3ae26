// A resident's connection to the service kept open, and opened again in the background when
// the service drops it, so that the control after it goes over a connection already there.
#include "spotify/keep_warm.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "emulator/emulator.hpp"
#include "spotify/transport.hpp"

namespace melko::spotify {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds within = 5s) {
  const auto until = Clock::now() + within;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

std::size_t Pings(const emulator::Emulator& emu) {
  std::size_t n = 0;
  for (const auto& r : emu.Requests()) n += r.path == "/v1/" ? 1 : 0;
  return n;
}

TEST(KeepWarm, KeepsOneConnectionAndReopensADroppedOneBeforeTheNextControl) {
  emulator::Emulator emu;
  ASSERT_TRUE(emu.Start().ok());
  KeepWarm warm(emu.ApiUrl(), 100ms);
  warm.Start();
  ASSERT_TRUE(WaitFor([&] { return Pings(emu) >= 4; }));
  EXPECT_EQ(emu.ConnectionsOpened(), 1) << "every round goes over the one connection";
  EXPECT_EQ(warm.Interval(), 100ms);

  // The service closes the connection: the next round opens a new one by itself.
  emu.AddFault("GET", "/v1/", emulator::Fault::Dropped());
  ASSERT_TRUE(WaitFor([&] { return emu.ConnectionsOpened() == 2 && emu.PendingFaults() == 0; }));
  const std::size_t pings = Pings(emu);
  ASSERT_TRUE(WaitFor([&] { return Pings(emu) >= pings + 2; }));
  EXPECT_EQ(emu.ConnectionsOpened(), 2);
  EXPECT_LT(warm.Interval(), 100ms) << "a dropped connection makes the rounds come sooner";

  // A control now: no connection of its own.
  const Transport transport;
  HttpRequest control;
  control.method = "POST";
  control.url = emu.ApiUrl() + "me/player/next";
  const auto answer = transport.Send(control, {});
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(answer->new_connections, 0);
  EXPECT_EQ(emu.ConnectionsOpened(), 2);
}

}  // namespace
}  // namespace melko::spotify
