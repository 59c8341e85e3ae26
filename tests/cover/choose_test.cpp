// Which image size is fetched for an area.
#include "cover/choose.hpp"

#include <gtest/gtest.h>

namespace melko::cover {
namespace {

spotify::Image Square(int side) { return {"u" + std::to_string(side), side, side}; }

TEST(ChooseImage, TheSmallestThatFillsTheAreaElseTheLargest) {
  const std::vector<spotify::Image> three = {Square(640), Square(300), Square(64)};
  struct Case {
    int pixels;
    std::string url;
  };
  for (const Case& c :
       std::vector<Case>{{10, "u64"}, {64, "u64"}, {65, "u300"}, {300, "u300"}, {301, "u640"}, {2000, "u640"}}) {
    EXPECT_EQ(ChooseImage(three, c.pixels).value_or(""), c.url) << c.pixels;
  }
  // An image of no stated size counts as a large one; one without an address is skipped.
  const std::vector<spotify::Image> odd = {{"big", std::nullopt, std::nullopt}, Square(64), {"", 300, 300}};
  EXPECT_EQ(ChooseImage(odd, 200).value_or(""), "big");
  EXPECT_EQ(ChooseImage(odd, 50).value_or(""), "u64");
  EXPECT_FALSE(ChooseImage({}, 100));
}

TEST(ChooseImage, PixelsOfAnAreaOfCells) {
  EXPECT_EQ(PixelsFor(20, 10), 200);  // 20 columns of 10 px, 10 lines of 20 px
  EXPECT_EQ(PixelsFor(60, 30), 600);
  EXPECT_EQ(PixelsFor(8, 2), 80);
}

}  // namespace
}  // namespace melko::cover
