#include "commands/radio_store.hpp"

#include <SQLiteCpp/Exception.h>

namespace melko::commands {
namespace {

constexpr const char* kDrop = "DROP TABLE IF EXISTS radio";
constexpr const char* kCreate = "CREATE TABLE IF NOT EXISTS radio (id string PRIMARY KEY)";
constexpr const char* kSelect = "SELECT id FROM radio WHERE id = ?";
constexpr const char* kInsert = "INSERT INTO radio (id) VALUES (?)";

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

}  // namespace

SeenTracks::SeenTracks(std::string path, SQLite::Database db) : path_(std::move(path)), db_(std::move(db)) {}

SeenTracks::~SeenTracks() = default;

Result<std::shared_ptr<SeenTracks>> SeenTracks::Open(const std::string& path) {
  try {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
    PreferWriteAheadLog(db);
    return std::shared_ptr<SeenTracks>(new SeenTracks(path, std::move(db)));
  } catch (const std::exception& e) {
    return StoreError(path, e);
  }
}

Status SeenTracks::DropTable() {
  try {
    // The kept statements name the table; let them go before it does.
    select_.reset();
    insert_.reset();
    db_.exec(kDrop);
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

}  // namespace melko::commands
