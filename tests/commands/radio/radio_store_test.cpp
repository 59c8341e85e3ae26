// The seen-track store on its own: the table's statements, "no row" against real errors,
// and values that reach SQLite only as bound parameters.
#include "commands/radio_store.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "commands/commands.hpp"
#include "support/melko_process.hpp"

namespace melko {
namespace {

using commands::Commands;
using commands::SeenTracks;

std::shared_ptr<SeenTracks> OpenStore(const testing::TempDir& dir) {
  auto store = SeenTracks::Open(dir.path() + "/radio.db");
  EXPECT_TRUE(store.ok()) << store.error().message();
  return store.ok() ? *store : nullptr;
}

TEST(RadioStore, EmptyTableHoldsNothingAndNoRowIsNoError) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  auto found = Commands::SongExists(*store, "4iV5W9uYEdYUVa79Axb7Rh");
  ASSERT_TRUE(found.ok()) << found.error().message();
  EXPECT_FALSE(*found);
}

TEST(RadioStore, MissingTableIsAnErrorNotAnAbsentTrack) {
  testing::TempDir dir;
  auto store = OpenStore(dir);  // opening creates neither the table nor probes it
  auto found = Commands::SongExists(*store, "4iV5W9uYEdYUVa79Axb7Rh");
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().message().find("no such table: radio"), std::string::npos) << found.error().message();
}

TEST(RadioStore, RecordedIdsAreFoundAndOthersAreNot) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  ASSERT_TRUE(store->Record("aaaaaaaaaaaaaaaaaaaaaa").ok());
  ASSERT_TRUE(store->Record("bbbbbbbbbbbbbbbbbbbbbb").ok());
  struct Case {
    std::string id;
    bool found;
  };
  for (const Case& c :
       {Case{"aaaaaaaaaaaaaaaaaaaaaa", true}, Case{"bbbbbbbbbbbbbbbbbbbbbb", true},
        Case{"cccccccccccccccccccccc", false}, Case{"AAAAAAAAAAAAAAAAAAAAAA", false}, Case{"", false}}) {
    auto found = Commands::SongExists(*store, c.id);
    ASSERT_TRUE(found.ok()) << c.id << ": " << found.error().message();
    EXPECT_EQ(*found, c.found) << c.id;
  }
}

TEST(RadioStore, RecordingAnIdTwiceFailsOnTheKey) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  ASSERT_TRUE(store->Record("aaaaaaaaaaaaaaaaaaaaaa").ok());
  auto again = store->Record("aaaaaaaaaaaaaaaaaaaaaa");
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().message().find("UNIQUE"), std::string::npos) << again.error().message();
  // The failed statement leaves the store usable.
  ASSERT_TRUE(store->Record("bbbbbbbbbbbbbbbbbbbbbb").ok());
}

TEST(RadioStore, ValuesAreBoundNotSpliced) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  const std::string hostile = "x'); DROP TABLE radio; --";
  ASSERT_TRUE(store->Record(hostile).ok());
  auto found = Commands::SongExists(*store, hostile);
  ASSERT_TRUE(found.ok()) << found.error().message();
  EXPECT_TRUE(*found);
  auto wildcard = Commands::SongExists(*store, "' OR '1'='1");
  ASSERT_TRUE(wildcard.ok());
  EXPECT_FALSE(*wildcard);
}

TEST(RadioStore, DroppingEmptiesAndCreatingAgainStartsAfresh) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  ASSERT_TRUE(store->Record("aaaaaaaaaaaaaaaaaaaaaa").ok());
  ASSERT_TRUE(Commands::SongExists(*store, "aaaaaaaaaaaaaaaaaaaaaa").ok());  // the kept query is prepared
  ASSERT_TRUE(store->DropTable().ok());
  EXPECT_FALSE(Commands::SongExists(*store, "aaaaaaaaaaaaaaaaaaaaaa").ok());
  EXPECT_FALSE(store->Record("aaaaaaaaaaaaaaaaaaaaaa").ok());
  ASSERT_TRUE(store->DropTable().ok());  // IF EXISTS: dropping twice is no error
  ASSERT_TRUE(store->CreateTable().ok());
  ASSERT_TRUE(store->CreateTable().ok());  // IF NOT EXISTS
  auto found = Commands::SongExists(*store, "aaaaaaaaaaaaaaaaaaaaaa");
  ASSERT_TRUE(found.ok()) << found.error().message();
  EXPECT_FALSE(*found);
}

TEST(RadioStore, EveryRecordIsCommittedWhenItReturns) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  ASSERT_TRUE(store->CreateTable().ok());
  SQLite::Database other(dir.path() + "/radio.db", SQLite::OPEN_READONLY);
  for (const std::string id : {"aaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbb"}) {
    ASSERT_TRUE(store->Record(id).ok());
    // Another connection (another melko process) sees it at once: nothing is held back.
    SQLite::Statement q(other, "SELECT count(*) FROM radio WHERE id = ?");
    q.bind(1, id);
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 1) << id;
  }
}

TEST(RadioStore, TheTableIsDeclaredAsWritten) {
  testing::TempDir dir;
  {
    auto store = OpenStore(dir);
    ASSERT_TRUE(store->CreateTable().ok());
  }
  SQLite::Database db(dir.path() + "/radio.db", SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'radio'").getString(),
            "CREATE TABLE radio (id string PRIMARY KEY)");
}

TEST(RadioStore, AStoreOutsideAnExistingFolderCannotBeOpened) {
  testing::TempDir dir;
  auto store = SeenTracks::Open(dir.path() + "/missing/radio.db");
  ASSERT_FALSE(store.ok());
  EXPECT_NE(store.error().message().find("radio.db"), std::string::npos) << store.error().message();
}

// A store an older melko wrote holds only the table of seen tracks: it keeps no candidates,
// its rows stay, and once candidates are kept beside them they come back in order; a new
// radio's reset drops both.
TEST(RadioStore, AnOlderStoreKeepsItsTracksAndGainsCandidatesBesideThem) {
  testing::TempDir dir;
  {
    SQLite::Database old(dir.path() + "/radio.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    old.exec("CREATE TABLE IF NOT EXISTS radio (id string PRIMARY KEY)");
    old.exec("INSERT INTO radio (id) VALUES ('4iV5W9uYEdYUVa79Axb7Rh'), ('1301WleyT98MSxVHPZCA6M')");
  }
  auto store = OpenStore(dir);
  auto none = store->Candidates();
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_TRUE(none->empty());
  const std::vector<commands::KeptCandidate> kept = {
      {.id = "6rqhFgbbKwnb9MLmUQDhG6", .artists = {"0OdUWJ0sBjDrqHygGUXeCF", "3TVXtAsR1Inumwj472S9r4"}},
      {.id = "2takcwOaAZWiXQijPHIx7B", .artists = {}},
      {.id = "0eGsygTp906u18L0Oimnem", .artists = {"0OdUWJ0sBjDrqHygGUXeCF"}}};
  ASSERT_TRUE(store->KeepCandidates(kept).ok());
  ASSERT_TRUE(store->KeepCandidates(kept).ok()) << "kept again, replacing";
  auto back = store->Candidates();
  ASSERT_TRUE(back.ok()) << back.error().message();
  ASSERT_EQ(back->size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ((*back)[i].id, kept[i].id);
    EXPECT_EQ((*back)[i].artists, kept[i].artists);
  }
  auto all = store->All();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, (std::set<std::string>{"4iV5W9uYEdYUVa79Axb7Rh", "1301WleyT98MSxVHPZCA6M"}));
  // What an older melko asks of the store still works with the candidates beside it.
  auto found = Commands::SongExists(*store, "1301WleyT98MSxVHPZCA6M");
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(*found);

  ASSERT_TRUE(store->DropTable().ok());
  ASSERT_TRUE(store->CreateTable().ok());
  auto after = store->Candidates();
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->empty()) << "a new radio starts without the old one's candidates";
}

// Where a radio began is kept beside its candidates and given back as it was written; a store
// without it (an older melko's, or a radio of the service's lists) gives none, and a new
// radio's reset drops it.
TEST(RadioStore, TheRadiosOriginIsKeptWithItsCandidates) {
  testing::TempDir dir;
  auto store = OpenStore(dir);
  auto none = store->Origin();
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_TRUE(none->artists.empty() && none->albums.empty() && none->genre_totals.empty());
  const commands::KeptOrigin origin{.tracks = {"6rqhFgbbKwnb9MLmUQDhG6"},
                                    .artists = {"0OdUWJ0sBjDrqHygGUXeCF", "3TVXtAsR1Inumwj472S9r4"},
                                    .albums = {"2noRn2Aes5aoNVsU6iWThc", "1ATL5GLyefJaxhQzSPVrLX"},
                                    .searched = {"genre:\"dream pop\"#250", "o'brien; drop table radio#0"},
                                    .genre_totals = {{"dream pop", 1234}, {"hip hop", 0}}};
  ASSERT_TRUE(store->KeepCandidates({{.id = "2takcwOaAZWiXQijPHIx7B", .artists = {}}}, origin).ok());
  ASSERT_TRUE(store->KeepCandidates({{.id = "2takcwOaAZWiXQijPHIx7B", .artists = {}}}, origin).ok())
      << "kept again, replacing";
  auto back = store->Origin();
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(back->tracks, origin.tracks);
  EXPECT_EQ(back->artists, origin.artists);
  EXPECT_EQ(back->albums, origin.albums);
  EXPECT_EQ(back->searched, origin.searched);
  EXPECT_EQ(back->genre_totals, origin.genre_totals);
  ASSERT_TRUE(store->DropTable().ok());
  ASSERT_TRUE(store->CreateTable().ok());
  auto after = store->Origin();
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->tracks.empty() && after->albums.empty()) << "a new radio starts without the old one's origin";
}

}  // namespace
}  // namespace melko
