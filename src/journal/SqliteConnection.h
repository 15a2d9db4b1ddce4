#pragma once

// A small RAII wrapper of SQLite's C API: a connection, its prepared statements and a write
// transaction. Every failure becomes a JournalError naming the file.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace journal {

// Throws the JournalError that SQLite's result `code` on `db` stands for.
[[noreturn]] void throwSqliteError(sqlite3* db, int code, const QString& path);

class Statement {
public:
    Statement(sqlite3* db, const char* sql, const QString& path);

    Statement& bind(int index, qint64 value);
    Statement& bind(int index, const QString& value);
    // The bytes must stay alive until the statement has run.
    Statement& bindBlob(int index, QByteArrayView bytes);

    // Runs the statement to its next row: true when there is one.
    bool step();
    // Runs a statement that gives no rows; it can then be bound and run again.
    void run();

    qint64 integer(int column) const;
    QString text(int column) const;
    // Valid until the next step.
    QByteArrayView blob(int column) const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    sqlite3* db_;
    QString path_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

class Connection {
public:
    // Opens the file for reading and writing, creating it when `create`; waits up to
    // `busyTimeout` for a lock another connection holds.
    Connection(const QString& path, bool create, std::chrono::milliseconds busyTimeout);

    const QString& path() const { return path_; }
    Statement prepare(const char* sql) const { return Statement(db_.get(), sql, path_); }
    void execute(const char* sql) const;
    // The first column of the first row of a query.
    qint64 queryInteger(const char* sql) const;
    QString queryText(const char* sql) const;
    // Takes back the open transaction, whatever happened to it.
    void rollback() const noexcept;
    qint64 lastInsertId() const;
    int changes() const;
    // Reads a blob of the row `rowid` into `into`, whose room is kept from call to call: a lookup
    // reads blobs of megabytes, one a package, and a fresh buffer for each made the system hand out
    // (and fault in) new memory every time. The row must be there.
    void readBlob(const char* table, const char* column, qint64 rowid, QByteArray& into) const;

private:
    struct Close {
        void operator()(sqlite3* db) const;
    };
    QString path_;
    std::unique_ptr<sqlite3, Close> db_;
};

// BEGIN IMMEDIATE: takes the write lock at once (waiting the busy timeout for it), so two
// writers never meet halfway and fail. Rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(const Connection& connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();

private:
    const Connection& connection_;
    bool committed_ = false;
};

} // namespace journal
