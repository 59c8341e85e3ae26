// Covers through Commands against the emulator: fetched once over the shared connections, then
// read from the cache with no request; broken and oversized images refused and never cached.
#include <gtest/gtest.h>

#include "cover/decode.hpp"
#include "support/emulated_account.hpp"

namespace melko::cover {
namespace {

class CoverSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    account_.WriteConfig();
    account_.WriteToken();
    base_ = account_.emu().BaseUrl() + "/image/";
  }
  commands::Commands& commands() { return account_.commands(); }
  // An image address on the emulator, of `size` px.
  std::string ImageUrl(int size) { return base_ + "ab67616d0000cafe" + std::to_string(size); }
  std::vector<std::string> ImageRequests() {
    std::vector<std::string> out;
    for (const auto& r : account_.emu().Requests())
      if (r.path.rfind("/image/", 0) == 0) out.push_back(r.path);
    return out;
  }

  testing::EmulatedAccount account_;
  std::string base_;
};

TEST_F(CoverSourceTest, FetchedOnceThenReadFromTheCacheByTheNextProcess) {
  const std::string url = ImageUrl(300);
  const auto first = commands().CoverImage(account_.ctx(), url);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_TRUE(LooksLikeJpeg(*first));
  EXPECT_EQ(ImageRequests().size(), 1u);

  account_.NewProcess();
  account_.emu().ClearRequests();
  const auto second = commands().CoverImage(account_.ctx(), url);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  const auto file = commands().CoverFile(account_.ctx(), url);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->rfind(account_.home().root() + "/.cache/melko/covers/", 0), 0u) << *file;
  EXPECT_TRUE(ImageRequests().empty());
}

TEST_F(CoverSourceTest, BrokenAndHugeImagesAreRefusedAndNotCached) {
  for (const char* mode : {"broken", "huge"}) {
    ASSERT_TRUE(account_.emu().ServeImages(mode));
    const std::string url = ImageUrl(640) + mode;
    const auto got = commands().CoverImage(account_.ctx(), url);
    EXPECT_FALSE(got) << mode;
    EXPECT_FALSE(commands().CoverFile(account_.ctx(), url)) << mode;
    // Asked again next time: a refused image is not remembered as a picture.
    ASSERT_TRUE(account_.emu().ServeImages("real"));
    const auto later = commands().CoverImage(account_.ctx(), url);
    EXPECT_TRUE(later) << mode;
  }
}

TEST_F(CoverSourceTest, OnlyWebAddressesAreFetched) {
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "/image/x"})
    EXPECT_FALSE(commands().CoverImage(account_.ctx(), url)) << url;
  EXPECT_TRUE(ImageRequests().empty());
}

}  // namespace
}  // namespace melko::cover
