#pragma once

#include <QString>
#include <optional>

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

}  // namespace qrk
