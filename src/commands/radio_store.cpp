#include "commands/radio_store.hpp"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace melko::commands {
namespace {

constexpr const char* kDrop = "DROP TABLE IF EXISTS radio";
constexpr const char* kCreate = "CREATE TABLE IF NOT EXISTS radio (id string PRIMARY KEY)";
constexpr const char* kSelect = "SELECT id FROM radio WHERE id = ?";
constexpr const char* kInsert = "INSERT INTO radio (id) VALUES (?)";
constexpr const char* kSelectAll = "SELECT id FROM radio";
constexpr const char* kDropCandidates = "DROP TABLE IF EXISTS candidates";
constexpr const char* kCreateCandidates =
    "CREATE TABLE IF NOT EXISTS candidates (rank INTEGER PRIMARY KEY, id string NOT NULL, artists string NOT NULL)";
constexpr const char* kInsertCandidate = "INSERT INTO candidates (rank, id, artists) VALUES (?, ?, ?)";
constexpr const char* kSelectCandidates = "SELECT id, artists FROM candidates ORDER BY rank";
constexpr const char* kDropOrigin = "DROP TABLE IF EXISTS origin";
constexpr const char* kCreateOrigin =
    "CREATE TABLE IF NOT EXISTS origin (position INTEGER PRIMARY KEY, kind string NOT NULL, id string NOT NULL)";
constexpr const char* kInsertOrigin = "INSERT INTO origin (position, kind, id) VALUES (?, ?, ?)";
constexpr const char* kSelectOrigin = "SELECT kind, id FROM origin ORDER BY position";

// Another melko process (the interface and a shell refill) may hold the file for a moment.
constexpr int kBusyTimeoutMs = 5000;

// Every track is recorded by its own insert, each a transaction of its own. With SQLite's
// default rollback journal each of them creates, syncs and deletes a journal file, four disk
// syncs an insert, which made the store most of a radio's local time. A write-ahead log with
// normal syncing appends each insert to the log and syncs only at checkpoints: every insert
// is still committed when it returns, so what is recorded when stays the same; a power cut
// may lose the last few, which would only let those tracks be added once more. When the
// file system cannot keep a write-ahead log, the store goes on with the default journal.
void PreferWriteAheadLog(SQLite::Database& db) {
  try {
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
  } catch (const SQLite::Exception&) {
  }
}

Error StoreError(const std::string& path, const std::exception& e) {
  return Error("radio store " + path + ": " + e.what());
}

// Leaves a kept statement ready for its next use, whatever happened to this one.
struct ResetOnExit {
  SQLite::Statement& statement;
  ~ResetOnExit() {
    statement.tryReset();
    try {
      statement.clearBindings();
    } catch (const SQLite::Exception&) {  // nothing to clear on a statement that never ran
    }
  }
};

bool IsCorrupt(const SQLite::Exception& e) {
  return e.getErrorCode() == SQLITE_CORRUPT || e.getErrorCode() == SQLITE_NOTADB;
}

constexpr const char* kFileSuffixes[] = {"", "-journal", "-wal", "-shm"};

// The database file and what SQLite keeps beside it.
void RemoveDatabase(const std::string& path) {
  for (const char* suffix : kFileSuffixes) (void)unlink((path + suffix).c_str());
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something other than a file";
}

// SQLite opens the files beside the database itself, and a FIFO or a device among them would
// hang it or worse: each must be a regular file or absent before the database is opened.
Status CheckFiles(const std::string& path) {
  for (const char* suffix : kFileSuffixes) {
    const std::string file = path + suffix;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return Error("radio store " + file + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
      return Error("radio store " + file + " is not a regular file (it is " + KindOf(st.st_mode) +
                   "); move it out of the way and try again");
    }
  }
  return {};
}

}  // namespace

SeenTracks::SeenTracks(std::string path, SQLite::Database db) : path_(std::move(path)), db_(std::move(db)) {}

SeenTracks::~SeenTracks() = default;

Result<std::shared_ptr<SeenTracks>> SeenTracks::Open(const std::string& path) {
  if (auto checked = CheckFiles(path); !checked) return checked.error();
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
    PreferWriteAheadLog(db);
    return std::shared_ptr<SeenTracks>(new SeenTracks(path, std::move(db)));
  } catch (const std::exception& e) {
    return StoreError(path, e);
  }
}

void SeenTracks::Check() {
  SQLite::Statement check(db_, "PRAGMA quick_check");
  if (!check.executeStep() || check.getColumn(0).getString() != "ok") {
    throw SQLite::Exception("database disk image is malformed", SQLITE_CORRUPT);
  }
  check.reset();
  // A write that is rolled back: a read-only file, folder or file system fails here, before
  // the radio it belongs to is touched.
  SQLite::Transaction trial(db_);
  db_.exec("CREATE TABLE melko_write_check (x)");
}

Result<std::shared_ptr<SeenTracks>> SeenTracks::OpenForNewRadio(const std::string& path) {
  if (auto checked = CheckFiles(path); !checked) return checked.error();
  for (int attempt = 0;; ++attempt) {
    try {
      SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
      PreferWriteAheadLog(db);
      std::shared_ptr<SeenTracks> store(new SeenTracks(path, std::move(db)));
      store->Check();
      return store;
    } catch (const SQLite::Exception& e) {
      if (attempt > 0 || !IsCorrupt(e)) return StoreError(path, e);
      RemoveDatabase(path);
    } catch (const std::exception& e) {
      return StoreError(path, e);
    }
  }
}

Status SeenTracks::DropTable() {
  try {
    // The kept statements name the table; let them go before it does.
    select_.reset();
    insert_.reset();
    db_.exec(kDrop);
    db_.exec(kDropCandidates);
    db_.exec(kDropOrigin);
    return {};
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Status SeenTracks::CreateTable() {
  try {
    db_.exec(kCreate);
    return {};
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Result<bool> SeenTracks::Contains(const std::string& track_id) {
  try {
    if (!select_) select_.emplace(db_, kSelect);
    ResetOnExit reset{*select_};
    select_->bind(1, track_id);
    if (!select_->executeStep()) return false;
    // One row of one text column: reading it is what tells a stored id from a broken row.
    (void)select_->getColumn(0).getString();
    return true;
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Status SeenTracks::Record(const std::string& track_id) {
  try {
    if (!insert_) insert_.emplace(db_, kInsert);
    ResetOnExit reset{*insert_};
    insert_->bind(1, track_id);
    insert_->exec();
    return {};
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Status SeenTracks::RecordAll(const std::vector<std::string>& track_ids) {
  try {
    SQLite::Transaction transaction(db_);
    for (const auto& id : track_ids) {
      if (auto recorded = Record(id); !recorded) return recorded;  // rolled back on the way out
    }
    transaction.commit();
    return {};
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Status SeenTracks::KeepCandidates(const std::vector<KeptCandidate>& candidates, const KeptOrigin& origin) {
  try {
    SQLite::Transaction transaction(db_);
    db_.exec(kDropCandidates);
    db_.exec(kCreateCandidates);
    db_.exec(kDropOrigin);
    db_.exec(kCreateOrigin);
    {
      SQLite::Statement insert(db_, kInsertOrigin);
      std::int64_t position = 0;
      std::vector<std::string> totals;  // "<total> <genre>"
      for (const auto& [genre, total] : origin.genre_totals) totals.push_back(std::to_string(total) + " " + genre);
      const std::pair<const char*, const std::vector<std::string>*> lists[] = {{"track", &origin.tracks},
                                                                               {"artist", &origin.artists},
                                                                               {"album", &origin.albums},
                                                                               {"searched", &origin.searched},
                                                                               {"genre_total", &totals}};
      for (const auto& [kind, list] : lists) {
        for (const auto& id : *list) {
          insert.bind(1, position++);
          insert.bind(2, kind);
          insert.bind(3, id);
          insert.exec();
          insert.reset();
        }
      }
    }
    SQLite::Statement insert(db_, kInsertCandidate);
    std::int64_t rank = 0;
    for (const auto& c : candidates) {
      std::string artists;
      for (const auto& a : c.artists) artists += (artists.empty() ? "" : ",") + a;
      insert.bind(1, rank++);
      insert.bind(2, c.id);
      insert.bind(3, artists);
      insert.exec();
      insert.reset();
    }
    transaction.commit();
    return {};
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Result<std::vector<KeptCandidate>> SeenTracks::Candidates() {
  try {
    std::vector<KeptCandidate> out;
    // A store an older melko wrote has no candidates table: it keeps none.
    if (!db_.tableExists("candidates")) return out;
    SQLite::Statement select(db_, kSelectCandidates);
    while (select.executeStep()) {
      KeptCandidate c{.id = select.getColumn(0).getString(), .artists = {}};
      const std::string artists = select.getColumn(1).getString();
      for (std::size_t at = 0; at < artists.size();) {
        const std::size_t comma = std::min(artists.find(',', at), artists.size());
        if (comma > at) c.artists.push_back(artists.substr(at, comma - at));
        at = comma + 1;
      }
      if (!c.id.empty()) out.push_back(std::move(c));
    }
    return out;
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Result<KeptOrigin> SeenTracks::Origin() {
  try {
    KeptOrigin out;
    if (!db_.tableExists("origin")) return out;
    SQLite::Statement select(db_, kSelectOrigin);
    while (select.executeStep()) {
      const std::string kind = select.getColumn(0).getString();
      std::string id = select.getColumn(1).getString();
      if (id.empty()) continue;
      if (kind == "track") out.tracks.push_back(std::move(id));
      if (kind == "artist") out.artists.push_back(std::move(id));
      if (kind == "album") out.albums.push_back(std::move(id));
      if (kind == "searched") out.searched.push_back(std::move(id));
      if (kind == "genre_total") {
        const std::size_t space = id.find(' ');
        const std::string number = id.substr(0, space);
        if (space == std::string::npos || number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          continue;  // not one melko wrote
        }
        out.genre_totals[id.substr(space + 1)] = std::stoi(number);
      }
    }
    return out;
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

Result<std::set<std::string>> SeenTracks::All() {
  try {
    std::set<std::string> out;
    SQLite::Statement select(db_, kSelectAll);
    while (select.executeStep()) out.insert(select.getColumn(0).getString());
    return out;
  } catch (const std::exception& e) {
    return StoreError(path_, e);
  }
}

}  // namespace melko::commands
