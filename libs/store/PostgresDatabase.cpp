/*
 * Carries the store's SQL to a PostgreSQL server through libpq and turns the answers into
 * StoreValue rows. Execute sends plain text, while Run prepares a statement the first time a text
 * and its parameter types are seen, remembers its name in m_statements and later only executes it.
 * Both pass through Connected first, which renews a broken session outside a transaction, and
 * report trouble through Fail. Begin, Commit and Rollback keep m_inTransaction, on which Connected
 * decides whether it may reconnect.
 */
#include "store/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cstring>

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kInt8 = 20;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;

// Network byte order, most significant byte first, as the binary format wants; it fills exactly 8
// bytes, so 258 becomes six zero bytes, then 1 and 2.
void PutBigEndian(uint64_t v, char* out)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

// The result is not sign-extended: the two bytes FF FE give 65534, and only Decode's cast to
// int16_t makes that -2.
uint64_t GetBigEndian(const char* in, int size)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<unsigned char>(in[i]);
    return v;
}

// "?" placeholders as PostgreSQL's "$1", "$2"... The statements are the
// program's own text, with no "?" inside quotes.
std::string Numbered(const std::string& sql)
{
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

// A null and a number of unexpected width both give an empty StoreValue, so callers cannot tell
// them apart. A type without a case of its own arrives as its raw binary bytes.
StoreValue Decode(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* bytes = PQgetvalue(result, row, column);
    const int size = PQgetlength(result, row, column);
    const Oid type = PQftype(result, column);
    // A number of another width than its type's is not read.
    const int width = type == kInt2        ? 2
        : type == kInt4 || type == kFloat4 ? 4
        : type == kInt8 || type == kFloat8 ? 8
                                           : 0;
    if (width && size != width)
        return {};
    switch (type) {
    case kInt2:
        return static_cast<int64_t>(static_cast<int16_t>(GetBigEndian(bytes, 2)));
    case kInt4:
        return static_cast<int64_t>(static_cast<int32_t>(GetBigEndian(bytes, 4)));
    case kInt8:
        return static_cast<int64_t>(GetBigEndian(bytes, 8));
    case kBool:
        return static_cast<int64_t>(size > 0 && bytes[0] != 0);
    case kFloat4: {
        const uint32_t raw = static_cast<uint32_t>(GetBigEndian(bytes, 4));
        float f;
        // Copies the bit pattern; a cast from raw would convert the integer's value instead.
        std::memcpy(&f, &raw, sizeof f);
        return static_cast<double>(f);
    }
    case kFloat8: {
        const uint64_t raw = GetBigEndian(bytes, 8);
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return d;
    }
    default:
        // bytea and the text types: their binary form is the bytes.
        return std::string(bytes, static_cast<size_t>(size));
    }
}

} // namespace

CPostgresDatabase::~CPostgresDatabase()
{
    PQfinish(m_conn);
}

// Only parses the text, without contacting a server. libpq allocates both the error text and the
// option list, so each path frees its own after copying what it needs.
std::string CPostgresDatabase::CheckConnectionText(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string reason = error ? error : "not a connection string";
        PQfreemem(error);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        return "not a PostgreSQL connection string (" + reason + ")";
    }
    std::string reason;
    // The list ends at an entry with a null keyword. It covers the URI form too, so a password
    // inside a URI is found as well; an empty one passes.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            reason = "the connection string holds a password; put it in the PostgreSQL password file "
                     "(~/.pgpass or PGPASSFILE) or a service file instead";
    PQconninfoFree(options);
    return reason;
}

std::unique_ptr<CPostgresDatabase> CPostgresDatabase::Open(const std::string& conninfo, std::string& message)
{
    message = CheckConnectionText(conninfo);
    if (!message.empty())
        return nullptr;
    std::unique_ptr<CPostgresDatabase> db(new CPostgresDatabase);
    // Defaults first; the setting's own values, expanded from dbname, win.
    const char* keywords[] = { "connect_timeout", "application_name", "dbname", nullptr };
    // With the final argument 1, libpq expands conninfo in the place of dbname, and later entries
    // override earlier ones: "connect_timeout=3" in the setting replaces the 10 here.
    const char* values[] = { "10", "orvane", conninfo.c_str(), nullptr };
    db->m_conn = PQconnectdbParams(keywords, values, 1);
    if (!db->m_conn || PQstatus(db->m_conn) != CONNECTION_OK) {
        // The text belongs to the connection, which db's destructor closes on return, so it is
        // copied into message first.
        message = db->m_conn ? PQerrorMessage(db->m_conn) : "out of memory";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        return nullptr;
    }
    // Schema messages (NOTICE) are not the user's business.
    PQsetNoticeProcessor(
        db->m_conn, [](void*, const char*) {}, nullptr);
    return db;
}

std::string CPostgresDatabase::Describe() const
{
    if (!m_conn)
        return "PostgreSQL";
    std::string where = "PostgreSQL database \"";
    where += PQdb(m_conn);
    where += "\" on ";
    const char* host = PQhost(m_conn);
    where += host && *host ? host : "the local server";
    return where;
}

// Returns false so that callers can end with "return Fail(...)". m_error and m_unreachable keep
// their values until the next failure; an SQL error on a live connection sets m_unreachable to
// false.
bool CPostgresDatabase::Fail(const char* reason)
{
    m_error = reason ? reason : "";
    while (!m_error.empty() && (m_error.back() == '\n' || m_error.back() == ' '))
        m_error.pop_back();
    m_unreachable = PQstatus(m_conn) != CONNECTION_OK;
    return false;
}

// PQstatus tells what libpq last noticed and sends nothing, so a broken link usually shows as one
// failed call and is renewed by the next.
bool CPostgresDatabase::Connected()
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // A new session would have lost the statements already made in the transaction, and the rest
    // would then be applied alone. Calls therefore fail until Commit or Rollback clears the flag.
    if (m_inTransaction)
        return Fail("the connection to the server was lost");
    // Prepared statements live in the old session only.
    m_statements.clear();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        return Fail(PQerrorMessage(m_conn));
    return true;
}

bool CPostgresDatabase::Execute(const std::string& sql)
{
    if (!Connected())
        return false;
    PGresult* result = PQexec(m_conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    // The message lives inside result, so Fail must copy it before PQclear.
    if (!ok)
        Fail(PQresultErrorMessage(result));
    PQclear(result);
    return ok;
}

// Rows are appended to rows, which is not cleared first; with a null rows they are dropped.
bool CPostgresDatabase::Run(const std::string& sql, const StoreRow& params, StoreRows* rows)
{
    if (!Connected())
        return false;
    const int n = static_cast<int>(params.size());
    // Type 0 with a null value pointer is how an empty StoreValue is sent: the server infers the
    // type and binds NULL.
    std::vector<Oid> types(params.size(), 0);
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 1);
    // Sized once for all parameters, number i at offset i * 8, because values keeps pointers into
    // it; growing it in the loop would leave them dangling.
    std::vector<char> numbers(params.size() * 8);
    // A prepared statement has fixed parameter types, so the key is the text, a zero byte and one
    // digit per parameter: an integer, a string and a null add "130".
    std::string key = sql;
    key += '\0';
    for (size_t i = 0; i < params.size(); ++i) {
        const StoreValue& v = params[i];
        if (const int64_t* x = std::get_if<int64_t>(&v)) {
            types[i] = kInt8;
            PutBigEndian(static_cast<uint64_t>(*x), &numbers[i * 8]);
            values[i] = &numbers[i * 8];
            lengths[i] = 8;
        } else if (const double* d = std::get_if<double>(&v)) {
            types[i] = kFloat8;
            uint64_t raw;
            std::memcpy(&raw, d, sizeof raw);
            PutBigEndian(raw, &numbers[i * 8]);
            values[i] = &numbers[i * 8];
            lengths[i] = 8;
        } else if (const std::string* s = std::get_if<std::string>(&v)) {
            types[i] = kBytea;
            values[i] = s->data();
            lengths[i] = static_cast<int>(s->size());
        }
        key += static_cast<char>('0' + (types[i] == kInt8 ? 1 : types[i] == kFloat8 ? 2 : types[i] == kBytea ? 3 : 0));
    }
    auto found = m_statements.find(key);
    if (found == m_statements.end()) {
        const std::string name = "orvane" + std::to_string(++m_nextStatement);
        PGresult* prepared = PQprepare(m_conn, name.c_str(), Numbered(sql).c_str(), n, types.data());
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        if (!ok)
            Fail(PQresultErrorMessage(prepared));
        PQclear(prepared);
        if (!ok)
            return false;
        found = m_statements.emplace(key, name).first;
    }
    // The last argument asks for binary results, which Decode relies on.
    PGresult* result
        = PQexecPrepared(m_conn, found->second.c_str(), n, values.data(), lengths.data(), formats.data(), 1);
    const ExecStatusType status = PQresultStatus(result);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        Fail(PQresultErrorMessage(result));
    } else if (rows && status == PGRES_TUPLES_OK) {
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        rows->reserve(rows->size() + static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            StoreRow row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row[c] = Decode(result, r, c);
            rows->push_back(std::move(row));
        }
    }
    PQclear(result);
    return ok;
}

bool CPostgresDatabase::Begin()
{
    if (!Execute("BEGIN"))
        return false;
    m_inTransaction = true;
    return true;
}

bool CPostgresDatabase::Commit()
{
    const bool ok = Execute("COMMIT");
    // Cleared even when COMMIT fails, so that the next call may reconnect.
    m_inTransaction = false;
    return ok;
}

void CPostgresDatabase::Rollback()
{
    m_inTransaction = false;
    if (PQstatus(m_conn) == CONNECTION_OK) {
        // Sent directly rather than through Execute, so m_error still tells what made the caller
        // roll back. On a lost connection nothing is sent, as the server drops the open
        // transaction itself.
        PQclear(PQexec(m_conn, "ROLLBACK"));
    }
}
