#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/production_record.h"

namespace qrk {

// Where the production record lives: a SQLite file on this station, or a
// PostgreSQL server that the stations of a line share.
struct RecordLocation {
  enum class Kind { Sqlite, Postgres };
  Kind kind = Kind::Sqlite;
  QString path;  // SQLite: the file
  // PostgreSQL: a host starting with '/' is the folder of the server's Unix socket.
  QString host;
  int port = -1;
  QString user;
  QString password;
  QString database;
  QString connectOptions;  // "key=value;..." for the client library

  // "FILE.sqlite" (any path) or "postgresql://user[:password]@host[:port]/dbname[?...]";
  // the query may name the socket folder and port (host=/run/postgresql&port=5433)
  // and any other client option (sslmode=require). nullopt with the reason otherwise.
  static std::optional<RecordLocation> parse(const QString& text, QString* error);
  // The per-user SQLite file used when no --db is given.
  static RecordLocation perUserDefault();
  // For messages: the file, or the server and database without the password.
  QString describe() const;
};

// What `qrkprog log` asks for.
struct RecordFilter {
  std::optional<std::string> since;  // UTC time text: rows from this instant on
  std::optional<std::int64_t> serial;
};

// The production record and the line's serial counter in a SQL database,
// through Qt SQL. The program creates the schema and moves it forward itself
// (table schema_version); every change is one transaction, so that a crash or
// a power cut leaves a chip's row whole or absent, never half written.
//
// Serial numbers: each number is taken in one transaction that locks the
// counter (BEGIN IMMEDIATE in SQLite, SELECT ... FOR UPDATE in PostgreSQL), so
// two stations can never take the same one. A taken number is noted as taken
// until the chip's record is written; a chip that did not keep it gives it
// back in that same transaction, and the next chip of any station takes the
// given-back numbers first. A station that dies between the two loses its
// number (a gap, still noted as taken), never hands it out twice.
class SqlProductionRecord : public ProductionRecordSink, public SerialCounter {
 public:
  enum class Access { ReadWrite, ReadOnly };
  static constexpr int kSchemaVersion = 2;

  // Connects and, for ReadWrite, creates or upgrades the schema (which proves
  // the database writable). nullptr with the reason in *error when the
  // database cannot be reached, written, is locked past a few seconds, or
  // was made by a newer program. ReadOnly never creates a file.
  static std::unique_ptr<SqlProductionRecord> open(const RecordLocation& location, Access access,
                                                   std::string* error);
  ~SqlProductionRecord() override;
  SqlProductionRecord(const SqlProductionRecord&) = delete;
  SqlProductionRecord& operator=(const SqlProductionRecord&) = delete;

  const RecordLocation& location() const { return location_; }
  // Who takes numbers: noted beside each number taken.
  void setTaker(std::string station, std::string port);
  // Before the first number: creates the line's counter at `seed` stepping by
  // `increment` if there is none yet. A counter that steps otherwise is
  // refused: stations stepping differently would collide.
  bool prepareCounter(std::int64_t seed, std::int64_t increment, std::string* error);
  // The counter's next number when nothing was given back; nullopt when there
  // is no counter yet.
  std::optional<std::int64_t> counterNext(std::string* error) const;

  bool record(const ChipRecord& chip, std::string* error) override;
  std::optional<std::string> take(std::string* error) override;

  // The rows that match, oldest first; nullopt with the reason on failure.
  std::optional<std::vector<ChipRecord>> chips(const RecordFilter& filter,
                                               std::string* error) const;
  // Numbers taken whose chip has no record yet (a station still at work, or
  // one that stopped without recording): {serial, station, port, taken at}.
  struct Taken {
    std::int64_t serial;
    std::string station;
    std::string port;
    std::string takenAt;
  };
  std::optional<std::vector<Taken>> takenWithoutRecord(std::string* error) const;

 private:
  SqlProductionRecord(RecordLocation location, QString connectionName);
  bool migrate(std::string* error);
  bool checkReadable(std::string* error);

  RecordLocation location_;
  QString connection_;
  std::string station_;
  std::string port_;
  int schemaVersion_ = 0;  // as found (ReadOnly) or made (ReadWrite)
};

}  // namespace qrk
