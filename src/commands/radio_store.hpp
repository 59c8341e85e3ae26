// The radio's store of track ids already used: one SQLite table in melko/radio.db.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace melko::commands {

// A track a radio gathered and did not place yet, with its artists' ids.
struct KeptCandidate {
  std::string id;
  std::vector<std::string> artists;
};

// Where the radio began: the seed tracks of its first list and their artists, main ones first;
// and the albums it found and left for its refills to read.
struct KeptOrigin {
  std::vector<std::string> tracks;
  std::vector<std::string> artists;
  std::vector<std::string> albums;
  std::vector<std::string> searched;        // the searches sent for it
  std::map<std::string, int> genre_totals;  // tracks of each of its genres
};

class SeenTracks {
 public:
  // Opens the database file at `path`, creating the file (not its folder) when missing.
  // The table is neither created nor probed here.
  static Result<std::shared_ptr<SeenTracks>> Open(const std::string& path);
  // Opens the store for a new radio and makes sure it can be written: a file that is not a
  // sound database is replaced by an empty one (a new radio empties the store anyway), a
  // store that cannot be written is an error.
  static Result<std::shared_ptr<SeenTracks>> OpenForNewRadio(const std::string& path);

  SeenTracks(const SeenTracks&) = delete;
  SeenTracks& operator=(const SeenTracks&) = delete;
  ~SeenTracks();

  // DROP TABLE IF EXISTS radio, and the radio's kept candidates and origin with it.
  Status DropTable();
  // CREATE TABLE IF NOT EXISTS radio (id string PRIMARY KEY).
  Status CreateTable();
  // SELECT id FROM radio WHERE id = ?: true when a row came back, false when there is none,
  // an error for anything else (a missing table among them).
  Result<bool> Contains(const std::string& track_id);
  // INSERT INTO radio (id) VALUES (?): records one track id.
  Status Record(const std::string& track_id);
  // Records every id of `track_ids` in one transaction: all of them or none.
  Status RecordAll(const std::vector<std::string>& track_ids);
  // Every id recorded.
  Result<std::set<std::string>> All();

  // The candidates the radio gathered, best first, in a table of their own (`candidates`)
  // beside `radio`, replacing those kept before, all of them or none. A store written by an
  // older melko has no such table and keeps none; an older melko leaves the table alone.
  // Where the radio began is kept with them (table `origin`).
  Status KeepCandidates(const std::vector<KeptCandidate>& candidates, const KeptOrigin& origin = {});
  Result<std::vector<KeptCandidate>> Candidates();
  // Empty when none was kept.
  Result<KeptOrigin> Origin();

  const std::string& path() const { return path_; }

 private:
  SeenTracks(std::string path, SQLite::Database db);
  // Fails on a file that is not a sound database or that cannot be written.
  void Check();

  std::string path_;
  SQLite::Database db_;
  // Prepared on first use and kept: preparing costs more than running them. They are reset
  // after every use so that dropping the table is never blocked by an open statement.
  std::optional<SQLite::Statement> select_;
  std::optional<SQLite::Statement> insert_;
};

}  // namespace melko::commands
