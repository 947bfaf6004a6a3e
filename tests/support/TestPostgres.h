#pragma once
// A private PostgreSQL server for tests and benchmarks: initdb and pg_ctl
// from Debian's postgresql package, in a temporary directory, listening only
// on a unix socket in that directory. As root the server runs as "nobody"
// (PostgreSQL refuses to run as root). Each test makes its own database.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

class TestPostgres
{
public:
    TestPostgres() = default;
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;
    ~TestPostgres()
    {
        Stop();
        std::error_code ec;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ec);
    }

    // Makes and starts the server; false with the reason in Why().
    bool Start()
    {
        m_bin = FindBin();
        if (m_bin.empty())
            return Fail("initdb not found under /usr/lib/postgresql/*/bin (install the postgresql package)");
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-pg-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return Fail("cannot make a temporary directory");
        m_dir = pattern;
        if (geteuid() == 0) {
            struct passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(m_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return Fail("cannot give the server's directory to the user nobody");
            m_as = "runuser -u nobody -- ";
        }
        if (!Run(m_as + Quoted(m_bin + "/initdb") + " -D " + Quoted(m_dir + "/data")
                + " -U orvane --auth=trust -E UTF8 --no-sync >" + Quoted(m_dir + "/initdb.log") + " 2>&1"))
            return Fail("initdb failed (see " + m_dir + "/initdb.log)");
        return Restart();
    }

    // Starts the server again after Stop, with its data.
    bool Restart()
    {
        const std::string options = "-k " + m_dir + " -c listen_addresses= -p 5432 -c fsync=off";
        if (!Run(m_as + Quoted(m_bin + "/pg_ctl") + " -D " + Quoted(m_dir + "/data") + " -l "
                + Quoted(m_dir + "/server.log") + " -w -t 60 -o " + Quoted(options) + " start >/dev/null 2>&1"))
            return Fail("pg_ctl start failed (see " + m_dir + "/server.log)");
        m_running = true;
        return true;
    }

    // Stops the server at once, as a crash or a pulled cable would to a client.
    void Stop()
    {
        if (!m_running)
            return;
        Run(m_as + Quoted(m_bin + "/pg_ctl") + " -D " + Quoted(m_dir + "/data")
            + " -m immediate -w stop >/dev/null 2>&1");
        m_running = false;
    }

    bool CreateDatabase(const std::string& name)
    {
        return Run(Quoted(m_bin + "/createdb") + " -h " + Quoted(m_dir) + " -p 5432 -U orvane " + Quoted(name)
            + " >/dev/null 2>&1");
    }

    // The libpq connection string of a database of this server.
    std::string Conninfo(const std::string& database) const
    {
        return "host=" + m_dir + " port=5432 user=orvane dbname=" + database;
    }
    const std::string& Why() const { return m_why; }
    const std::string& Directory() const { return m_dir; }

private:
    static std::string Quoted(const std::string& text)
    {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    static std::string FindBin()
    {
        std::error_code ec;
        std::string best;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb", ec) && entry.path().string() > best)
                best = entry.path().string();
        return best.empty() ? best : best + "/bin";
    }
    bool Fail(const std::string& why)
    {
        m_why = why;
        return false;
    }

    std::string m_bin;
    std::string m_dir;
    std::string m_as;
    std::string m_why;
    bool m_running = false;
};
