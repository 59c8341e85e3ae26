// The commands a status bar runs every second never load the cover libraries: libchafa (with
// glib) and libturbojpeg are loaded the first time a cover is decoded or drawn.
#include <gtest/gtest.h>

#include "support/emulated_account.hpp"

namespace melko::cover {
namespace {

TEST(CoverLibraries, QuickCommandsDoNotLoadThem) {
  testing::EmulatedAccount account;
  account.WriteConfig();
  account.WriteToken();
  emulator::WorldSetup setup;
  emulator::DeviceSetup device;
  device.name = "Laptop";
  device.is_active = true;
  setup.devices = std::vector<emulator::DeviceSetup>{device};
  emulator::PlaybackSetup playback;
  playback.context_uri = "spotify:album:" + account.emu().catalogue().albums()[0].id;
  setup.playback = playback;
  ASSERT_TRUE(account.emu().Apply(setup).ok());
  for (const auto& args : testing::QuickCommands()) {
    const auto run = testing::RunTracingLibraries(args, account.MelkoEnv());
    EXPECT_EQ(run.exit_code, 0) << args.back() << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
    EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "the loader's trace is there";
    for (const char* library : {"libchafa", "libturbojpeg", "libglib"})
      EXPECT_EQ(run.err.find(library), std::string::npos) << args.back() << " loads " << library;
  }
}

}  // namespace
}  // namespace melko::cover
