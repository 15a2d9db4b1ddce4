/*
 * Wraps SQLite's C interface so that connections, statements and transactions release themselves
 * and failed calls surface as a JournalError. Result codes that mean failure go to
 * throwSqliteError, which picks the kind. A statement is prepared, bound and stepped, and its
 * columns are read before the next step; run() resets it for another round. A WriteTransaction
 * brackets the statements run on its connection and undoes them unless commit() succeeded.
 */
#include "journal/SqliteConnection.h"

#include "base/FileInUse.h"
#include "journal/JournalError.h"

#include <sqlite3.h>

#include <cerrno>

namespace journal {

namespace {

// SQLite names a write that found no room a disk I/O error; the system's own error says why.
bool outOfRoom(sqlite3* db, int code) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR.
    if ((code & 0xff) == SQLITE_FULL)
        return true;
    if ((code & 0xff) != SQLITE_IOERR || !db)
        return false;
    const int systemError = sqlite3_system_errno(db);
#ifdef Q_OS_WIN
    return systemError == 112 /* ERROR_DISK_FULL */ || systemError == 39 /* ERROR_HANDLE_DISK_FULL */;
#else
    return systemError == ENOSPC || systemError == EDQUOT;
#endif
}

// SQLite cannot open, or cannot write, a journal or its write-ahead log that another program
// holds without sharing (on Windows); it then says no more than that it could not.
bool heldByAnotherProgram(int code, const QString& path) {
    const int primary = code & 0xff;
    if (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY && primary != SQLITE_IOERR)
        return false;
    return base::inUseByAnotherProgram(path, base::FileUse::ReadWrite) ||
           base::inUseByAnotherProgram(path + QStringLiteral("-wal"), base::FileUse::ReadWrite);
}

} // namespace

void throwSqliteError(sqlite3* db, int code, const QString& path) {
    using Kind = JournalError::Kind;
    // The order matters. A full disk can arrive as SQLITE_IOERR, which the next check also
    // examines, and a file held elsewhere can arrive as SQLITE_CANTOPEN, which the switch would
    // report as a missing folder or rights. Every path throws, so callers need no return after
    // this function.
    if (outOfRoom(db, code))
        throw JournalError(Kind::DiskFull, path);
    if (heldByAnotherProgram(code, path))
        throw JournalError(Kind::InUse, path);
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw JournalError(Kind::Busy, path);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw JournalError(Kind::Damaged, path);
    case SQLITE_CANTOPEN:
        throw JournalError(Kind::CannotOpen, path);
    default:
        throw JournalError(Kind::Failed, path,
                           QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, const char* sql, const QString& path) : db_(db), path_(path) {
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    statement_.reset(statement);
    if (code != SQLITE_OK)
        throwSqliteError(db, code, path);
}

Statement& Statement::bind(int index, qint64 value) {
    if (const int code = sqlite3_bind_int64(statement_.get(), index, value); code != SQLITE_OK)
        throwSqliteError(db_, code, path_);
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, since utf8 is gone when this function
    // returns.
    const int code =
        sqlite3_bind_text64(statement_.get(), index, utf8.constData(),
                            static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK)
        throwSqliteError(db_, code, path_);
    return *this;
}

Statement& Statement::bindBlob(int index, QByteArrayView bytes) {
    // A blob of no bytes is still a blob, not NULL: SQLite takes a null pointer for NULL.
    static const char nothing = 0;
    const char* data = bytes.isEmpty() ? &nothing : bytes.data();
    // SQLITE_STATIC means no copy is made: the caller's bytes must stay alive and unchanged until
    // the statement is done with them or the parameter is bound anew.
    const int code = sqlite3_bind_blob64(statement_.get(), index, data,
                                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_STATIC);
    if (code != SQLITE_OK)
        throwSqliteError(db_, code, path_);
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throwSqliteError(db_, code, path_);
}

void Statement::run() {
    // Rows, if the statement gives some, are discarded. The reset keeps the bindings, so a
    // repeated run needs to bind only the values that change.
    while (step()) {
    }
    sqlite3_reset(statement_.get());
}

qint64 Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

QString Statement::text(int column) const {
    const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    // The length is asked for after sqlite3_column_text, which may convert the value to UTF-8 and
    // so change its size. A NULL column gives an empty string.
    return QString::fromUtf8(utf8, sqlite3_column_bytes(statement_.get(), column));
}

// The view points into SQLite's own memory and dies with the next step, reset or finalize of the
// statement; copy whatever must outlive that.
QByteArrayView Statement::blob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    return QByteArrayView(data, sqlite3_column_bytes(statement_.get(), column));
}

void Connection::Close::operator()(sqlite3* db) const {
    // Unlike sqlite3_close, this form puts off the real closing until the last statement is
    // finalized, so a statement may outlive its connection object.
    sqlite3_close_v2(db);
}

Connection::Connection(const QString& path, bool create, std::chrono::milliseconds busyTimeout)
    : path_(path) {
    sqlite3* db = nullptr;
    // SQLite takes the name as UTF-8 everywhere, Windows included, so Cyrillic names open as they are.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // Owned before the code is checked, because SQLite usually hands out a handle even when
    // opening fails, and that handle must be closed too.
    db_.reset(db);
    if (code != SQLITE_OK)
        throwSqliteError(db, code, path);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
}

void Connection::execute(const char* sql) const {
    if (const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); code != SQLITE_OK)
        throwSqliteError(db_.get(), code, path_);
}

qint64 Connection::queryInteger(const char* sql) const {
    Statement query = prepare(sql);
    // No row gives 0, and so does a NULL, so callers cannot tell these from a stored zero.
    return query.step() ? query.integer(0) : 0;
}

QString Connection::queryText(const char* sql) const {
    Statement query = prepare(sql);
    return query.step() ? query.text(0) : QString();
}

void Connection::rollback() const noexcept {
    // Fails only when SQLite rolled back on its own already (a full disk, say): nothing is left to undo.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

qint64 Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

int Connection::changes() const {
    return sqlite3_changes(db_.get());
}

void Connection::readBlob(const char* table, const char* column, qint64 rowid, QByteArray& into) const {
    sqlite3_blob* blob = nullptr;
    const int opened = sqlite3_blob_open(db_.get(), "main", table, column, rowid, 0, &blob);
    // On a failed open the handle is null and the deleter is not called; otherwise it closes the
    // handle on every way out, the throws below included.
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> closing(blob, sqlite3_blob_close);
    if (opened != SQLITE_OK)
        throwSqliteError(db_.get(), opened, path_);
    // Sized to the blob's exact length, so that what the caller's array held before is wholly
    // replaced; a rowid that does not exist has already thrown above.
    into.resize(sqlite3_blob_bytes(blob));
    if (const int read = sqlite3_blob_read(blob, into.data(), static_cast<int>(into.size()), 0);
        read != SQLITE_OK)
        throwSqliteError(db_.get(), read, path_);
}

WriteTransaction::WriteTransaction(const Connection& connection) : connection_(connection) {
    // IMMEDIATE takes the write lock at once, so the wait for another instance happens here. A
    // plain BEGIN that read first could fail as busy at its first write, with work half done. If
    // this throws, the destructor does not run and nothing is rolled back.
    connection_.execute("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    if (!committed_)
        connection_.rollback();
}

void WriteTransaction::commit() {
    connection_.execute("COMMIT");
    // Set only once COMMIT has succeeded; after a failed one the destructor still rolls back.
    committed_ = true;
}

} // namespace journal
