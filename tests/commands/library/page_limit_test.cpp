// Search and artist albums ask at the page size the service accepts: the first process to be
// refused learns it, and the processes of the next day ask at that size from the start.
#include <gtest/gtest.h>

#include "support/emulated_account.hpp"

namespace melko::commands {
namespace {

using testing::EmulatedAccount;

// Matches the path exactly and keeps the log's order, so front() is the size tried first and the
// whole vector reads as the history of sizes asked for.
std::vector<std::string> Limits(const std::vector<emulator::LoggedRequest>& requests, const std::string& path) {
  std::vector<std::string> out;
  for (const auto& r : requests) {
    if (r.path == path) out.push_back(r.Param("limit"));
  }
  return out;
}

TEST(CommandsPageLimit, ASecondProcessAsksAtTheLearntLimitFromTheStart) {
  EmulatedAccount account;
  const auto& artist = account.emu().catalogue().artists()[0];
  const std::string albums = "/v1/artists/" + artist.id + "/albums";

  ASSERT_TRUE(account.commands().Search(account.ctx(), "a", 1).ok());
  ASSERT_TRUE(account.commands().ArtistAlbums(account.ctx(), artist.id, 1).ok());
  const auto first = account.ApiRequests();
  // The request at 50 is refused, then the page is gathered in five requests of 10 (5 x 10 = 50).
  EXPECT_EQ(Limits(first, "/v1/search"), (std::vector<std::string>{"50", "10", "10", "10", "10", "10"}));
  ASSERT_FALSE(Limits(first, albums).empty());
  EXPECT_EQ(Limits(first, albums).front(), "50") << "the first process does not know the limit yet";

  // The log is cleared after the switch, or the 50s of the first process would still be in it and
  // fail the checks below.
  account.NewProcess();
  account.emu().ClearRequests();
  auto search = account.commands().Search(account.ctx(), "a", 1);
  ASSERT_TRUE(search.ok()) << search.error().message();
  auto page = account.commands().ArtistAlbums(account.ctx(), artist.id, 1);
  ASSERT_TRUE(page.ok()) << page.error().message();
  const auto second = account.ApiRequests();
  EXPECT_EQ(Limits(second, "/v1/search"), (std::vector<std::string>(5, "10")));
  for (const auto& limit : Limits(second, albums)) EXPECT_EQ(limit, "10");
  // This covers the whole log, whatever the path, so a stray request at 50 to another endpoint
  // fails too.
  for (const auto& r : second) EXPECT_NE(r.Param("limit"), "50") << r.method << " " << r.path;
  ASSERT_TRUE(search->tracks.has_value());
  // The caller still sees one page of 50, although it was put together from five answers of 10.
  EXPECT_EQ(search->tracks->limit, 50);
  EXPECT_EQ(page->items.size(), std::min<std::size_t>(50, artist.album_ids.size()));
}

TEST(CommandsPageLimit, ALimitLearntMoreThanADayAgoIsAskedAgain) {
  EmulatedAccount account;
  account.home().dir().Write("config/melko/service.json", R"({"search_page_limit":{"learnt_at":1000,"value":10}})");
  ASSERT_TRUE(account.commands().Search(account.ctx(), "a", 1).ok());
  const auto limits = Limits(account.ApiRequests(), "/v1/search");
  ASSERT_FALSE(limits.empty());
  // A stored 10 that still counted would make the first request ask for 10; asking for 50 shows
  // that the old entry was set aside.
  EXPECT_EQ(limits.front(), "50");
}

}  // namespace
}  // namespace melko::commands
