// The control library against stand-ins: a recording script in place of the
// launcher, a fake launcher socket, and this test program's own process.
#include "dbhost.h"
#include "dbhost_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <arpa/inet.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

using namespace dbhosttest;

namespace {

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec;

// Splits text at each newline and drops the newline itself. A last line with no newline after it
// is still kept, and empty text gives an empty vector. The script's record ends with a newline, so
// no empty element trails.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// ---- Startup ------------------------------------------------------------

// A bin folder holding a script under the launcher's name that records its
// pid, its arguments (one per line, bracketed), its stdin and whether the
// descriptor 57 was inherited.
class StartupStub {
public:
    // Builds the folder under dir_ before bin_ and record_ name paths inside it, because the
    // members are declared and initialised in that order. The script writes everything to
    // "<record>.tmp" and only then renames it. record() can therefore never see a record that
    // exists but is only half written.
    explicit StartupStub(const std::string &exeName)
        : bin_(dir_.sub("bin")), record_(dir_.sub("record.txt"))
    {
        fs::create_directory(bin_);
        writeFile(bin_ + "/" + exeName,
                  "#!/bin/sh\n"
                  "out='" + record_ + "'\n"
                  "{\n"
                  "  echo \"$$\"\n"
                  "  for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                  "  echo \"stdin=$(readlink /proc/$$/fd/0)\"\n"
                  "  if [ -e /proc/$$/fd/57 ]; then echo fd57=open; else echo fd57=closed; fi\n"
                  "} > \"$out.tmp\"\n"
                  "mv \"$out.tmp\" \"$out\"\n",
                  kExecutable);
    }

    const TempDir &dir() const { return dir_; }
    const std::string &bin() const { return bin_; }

    // Polls every 100 ms for up to 20 seconds, since the script may run after Startup has
    // returned. It returns nullopt when the record never appears, which the tests read as the
    // launcher never having run.
    std::optional<std::vector<std::string>> record() const
    {
        if (!waitUntil([&] { return fs::exists(record_); }, std::chrono::seconds(20)))
            return std::nullopt;
        return lines(readFile(record_));
    }

private:
    TempDir dir_;
    std::string bin_;
    std::string record_;
};

// One row per way of calling Startup. exeName is what the caller passes, which may be null or
// empty. fileName is the script that must actually run. tail is the bracketed arguments expected
// after the data folder.
struct ArgvCase {
    const char *label;
    const char *exeName;  // as passed to Startup
    const char *fileName; // the program that must run
    const char *port;
    std::vector<std::string> tail; // arguments after the data folder
};

// Checks three things. The launcher gets its arguments one by one, with no shell splitting them.
// It starts with stdin on /dev/null. Descriptors the caller left open are not inherited.
TEST(dbhostStartup, RunsTheLauncherWithExactArgumentsAndNoShell)
{
    const std::vector<ArgvCase> cases = {
        { "port given", "hvdb", "hvdb", "5999", { "[-p]", "[5999]" } },
        { "empty port", "hvdb", "hvdb", "", {} },
        { "no port", "hvdb", "hvdb", nullptr, {} },
        { "port with a blank stays one argument", "hvdb", "hvdb", "1 2", { "[-p]", "[1 2]" } },
        { "no name gives the default", nullptr, "halvard.exe", "54321", { "[-p]", "[54321]" } },
        { "empty name gives the default", "", "halvard.exe", nullptr, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh stub per case, so one case's record can never satisfy another.
        StartupStub stub(c.fileName);
        // A blank, a double quote and a dollar sign would all be taken apart
        // by a shell.
        const std::string data = stub.dir().sub("data dir \"q\" $HOME");
        fs::create_directory(data);

        // Plain open without O_CLOEXEC, moved to 57, so a launcher inheriting caller descriptors
        // would report fd57=open. It is closed right after Startup, so the next case can dup2 onto
        // 57 again.
        int inherited = open("/dev/null", O_RDONLY); // not close-on-exec
        ASSERT_GE(inherited, 0);
        ASSERT_EQ(dup2(inherited, 57), 57);
        close(inherited);

        int pid = Startup(stub.bin().c_str(), data.c_str(), c.exeName, c.port);
        // With WNOHANG, -1 and ECHILD mean this process has no children at all. So whatever
        // Startup started is not left for the caller to reap.
        int waited = waitpid(-1, nullptr, WNOHANG);
        int waitErrno = errno;
        close(57);

        ASSERT_GT(pid, 0);
        EXPECT_EQ(waited, -1) << "the caller holds a child of Startup";
        EXPECT_EQ(waitErrno, ECHILD);

        auto record = stub.record();
        ASSERT_TRUE(record) << "the launcher script never ran";
        // The first line is the script's own $$. Matching it to the returned pid means Startup
        // returns the pid of the program it ran. "$0" is the full path bin/fileName. "-Z" and "-D
        // <data>" always come first, and "-p <port>" follows only for a non-empty port. For "1 2"
        // the expected tail is "[-p]" then "[1 2]": the blank stays inside a single argument.
        std::vector<std::string> expected = { std::to_string(pid), "[" + stub.bin() + "/" + c.fileName + "]",
                                              "[-Z]", "[-D]", "[" + data + "]" };
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.push_back("stdin=/dev/null");
        expected.push_back("fd57=closed");
        EXPECT_EQ(*record, expected);
    }
}

// Each case expects 0 and nothing started. The 64-character name goes one past the 63 the case
// label allows.
TEST(dbhostStartup, ReturnsZeroForUnusableArguments)
{
    StartupStub stub("hvdb");
    const std::string data = stub.dir().sub("data");
    fs::create_directory(data);
    const std::string plainFile = stub.dir().sub("plain");
    writeFile(plainFile, "x");
    writeFile(stub.bin() + "/notexec", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
    const std::string longName(64, 'h');
    writeFile(stub.bin() + "/" + longName, "#!/bin/sh\n", kExecutable);
    const std::string missing = stub.dir().sub("missing");

    struct Case {
        const char *label;
        const char *bin;
        const char *data;
        const char *exe;
    };
    const std::vector<Case> cases = {
        { "no bin folder", nullptr, data.c_str(), "hvdb" },
        { "no data folder", stub.bin().c_str(), nullptr, "hvdb" },
        { "missing bin folder", missing.c_str(), data.c_str(), "hvdb" },
        { "missing data folder", stub.bin().c_str(), missing.c_str(), "hvdb" },
        { "data folder is a file", stub.bin().c_str(), plainFile.c_str(), "hvdb" },
        { "empty data folder name", stub.bin().c_str(), "", "hvdb" },
        { "program missing", stub.bin().c_str(), data.c_str(), "nosuchprogram" },
        { "program not executable", stub.bin().c_str(), data.c_str(), "notexec" },
        { "name longer than 63", stub.bin().c_str(), data.c_str(), longName.c_str() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // All cases use port "5999", so only the bin, data and exe arguments decide the result.
        EXPECT_EQ(Startup(c.bin, c.data, c.exe, "5999"), 0);
    }
    // Nothing was started by any of them, including the valid-looking ones.
    EXPECT_FALSE(fs::exists(stub.dir().sub("record.txt")));
    // No child of this process exists, so Startup forked nothing that was left behind, even for
    // the cases that got as far as finding a program.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// ---- Shutdown -----------------------------------------------------------

// Process ids above the kernel's limit (4194304) never belong to a process.
int fakePid(int base) { return base + static_cast<int>(getpid() % 100000); }

// How FakeLauncher answers the single byte it reads: with the same byte, with that byte plus one,
// by closing at once, or by waiting until the caller closes.
enum class Reply { Echo, Different, Close, Hold };

// Listens, as a launcher does, on "syssignal_<pid>" in this process's working
// folder (a temporary one while it lives), so that this test program is the
// launcher Shutdown(getpid(), ...) reaches; records each byte it is sent.
class FakeLauncher {
public:
    // Enters the temporary folder first, because the socket is bound by the relative name
    // "syssignal_<pid>". The name therefore lands in dir_ and matches path_. The old working
    // folder stays open in oldCwd_ so the destructor can go back.
    explicit FakeLauncher(Reply reply) : reply_(reply)
    {
        oldCwd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (oldCwd_ < 0 || chdir(dir_.str().c_str()) != 0)
            throw std::runtime_error("cannot enter " + dir_.str());
        path_ = dir_.sub("syssignal_" + std::to_string(getpid()));
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "syssignal_%d", getpid());
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0)
            throw std::runtime_error("cannot listen on " + path_);
        chmod(path_.c_str(), 0600);
        // A self-pipe. A byte written to stop_[1] wakes serve() out of its poll, which has no
        // timeout.
        if (pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        thread_ = std::thread([this] { serve(); });
    }
    // Wakes the thread and joins it before closing fd_, so serve() never polls or accepts on a
    // descriptor already closed. It unlinks the socket name, then goes back to the old folder
    // before TempDir removes dir_.
    ~FakeLauncher()
    {
        char b = 0;
        (void)!write(stop_[1], &b, 1);
        thread_.join();
        close(fd_);
        close(stop_[0]);
        close(stop_[1]);
        unlink(path_.c_str());
        if (fchdir(oldCwd_) != 0) {
            // the test's working folder is gone; nothing depends on it
        }
        close(oldCwd_);
    }

    int pid() const { return getpid(); }
    // reply_ is atomic because the test thread changes it while serve() reads it for each
    // connection.
    void setReply(Reply reply) { reply_ = reply; }
    const std::string &path() const { return path_; }

    // Returns a copy under the lock. Bytes are kept as ints so they compare directly with
    // SignalCase::sent.
    std::vector<int> received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.clear();
    }

private:
    // Serves one connection at a time. It records the first byte, then answers according to
    // reply_. A poll interrupted by an error is simply retried, and a readable stop pipe ends the
    // loop.
    void serve()
    {
        for (;;) {
            pollfd fds[2] = { { stop_[0], POLLIN, 0 }, { fd_, POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            unsigned char byte;
            if (recv(conn, &byte, 1, 0) == 1) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // The byte is recorded before any answer, so received() shows what was sent
                    // even when the caller sees a failure.
                    received_.push_back(byte);
                }
                unsigned char answer = byte;
                switch (reply_.load()) {
                case Reply::Echo:
                    send(conn, &answer, 1, MSG_NOSIGNAL);
                    break;
                case Reply::Different:
                    answer = static_cast<unsigned char>(byte + 1);
                    send(conn, &answer, 1, MSG_NOSIGNAL);
                    break;
                case Reply::Close:
                    break;
                case Reply::Hold: // answer nothing until the caller gives up
                    // Reads until the caller closes its end. Shutdown's own wait, not this server,
                    // decides how long the exchange lasts.
                    while (recv(conn, &answer, 1, 0) > 0) {
                    }
                    break;
                }
            }
            close(conn);
        }
    }

    TempDir dir_;
    int oldCwd_ = -1;
    std::atomic<Reply> reply_;
    std::string path_;
    int fd_ = -1;
    int stop_[2] = { -1, -1 };
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int> received_;
};

// result is Shutdown's return value. sent is the bytes FakeLauncher must have seen, and it is
// empty when Shutdown is expected to refuse before connecting.
struct SignalCase {
    const char *signal;
    Reply reply;
    int result;
    int error;              // errno when result is -1
    std::vector<int> sent;  // bytes the launcher saw
};

TEST(dbhostShutdown, SendsTheSignalNumberAndReadsTheConfirmation)
{
    FakeLauncher launcher(Reply::Echo);
    const int pid = launcher.pid();

    // As the cases expect, a name is looked up exactly, and otherwise leading digits are read. "
    // 7 and more" gives 7, and "sigterm", "SIGTERM " and "" give 0. Numbers must lie in 0..31, so
    // "32" and "-1" fail with EINVAL. A reply that is not the same byte, or no reply at all, gives
    // ESRCH.
    const std::vector<SignalCase> cases = {
        { "SIGTERM", Reply::Echo, 0, 0, { 15 } },
        { "15", Reply::Echo, 0, 0, { 15 } },
        { "sigterm", Reply::Echo, 0, 0, { 0 } }, // names are case-sensitive
        { "0", Reply::Echo, 0, 0, { 0 } },
        { "SIGHUP", Reply::Echo, 0, 0, { 1 } },
        { "SIGIOT", Reply::Echo, 0, 0, { 6 } },
        { "SIGSTKFLT", Reply::Echo, 0, 0, { 16 } },
        { "SIGBREAK", Reply::Echo, 0, 0, { 21 } },
        { "SIGABRT", Reply::Echo, 0, 0, { 22 } },
        { "SIGIO", Reply::Echo, 0, 0, { 31 } },
        { "31", Reply::Echo, 0, 0, { 31 } },
        { "  7 and more", Reply::Echo, 0, 0, { 7 } },
        { "SIGTERM ", Reply::Echo, 0, 0, { 0 } }, // not a table name, no number
        { "", Reply::Echo, 0, 0, { 0 } },
        { "SIGTERM", Reply::Different, -1, ESRCH, { 15 } },
        { "SIGHUP", Reply::Close, -1, ESRCH, { 1 } },
        { "SIGINT", Reply::Hold, -1, ESRCH, { 2 } },
        // Rejected before any connection is made.
        { "32", Reply::Echo, -1, EINVAL, {} },
        { "-1", Reply::Echo, -1, EINVAL, {} },
        { "99999999999999999999", Reply::Echo, -1, EINVAL, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("signal \"") + c.signal + "\"");
        // The same launcher serves every case; clear() empties the record so each case's sent list
        // is compared alone.
        launcher.setReply(c.reply);
        launcher.clear();
        errno = 0;
        EXPECT_EQ(Shutdown(pid, c.signal), c.result);
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(launcher.received(), c.sent);
    }
}

TEST(dbhostShutdown, RejectsBadArgumentsAndAbsentLaunchers)
{
    FakeLauncher launcher(Reply::Echo);
    const int pid = launcher.pid();
    // Far above the kernel's pid limit, so no socket "syssignal_<absent>" can exist and the case
    // expects ESRCH.
    const int absent = fakePid(2100000000);

    struct Case {
        const char *label;
        int pid;
        const char *signal;
        int error;
    };
    const std::vector<Case> cases = {
        { "no signal", pid, nullptr, EINVAL },
        { "pid 0", 0, "SIGTERM", EINVAL },
        { "negative pid", -pid, "SIGTERM", EINVAL },
        { "no socket", absent, "SIGTERM", ESRCH },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        errno = 0;
        EXPECT_EQ(Shutdown(c.pid, c.signal), -1);
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_TRUE(launcher.received().empty());
}

TEST(dbhostShutdown, ReportsAccessDenied)
{
    FakeLauncher launcher(Reply::Echo);
    const int pid = launcher.pid();
    int result = -2;
    int error = 0;
    // Root gets past the socket file's mode, so a child drops to uid and gid 65534 and asks from
    // there. It exits with errno as its status, 98 if Shutdown succeeded, or 99 if it could not
    // drop rights. The parent then reads that status as the errno.
    if (geteuid() == 0) {
        // Root passes any permission check; ask as "nobody" instead.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(99);
            int r = Shutdown(pid, "SIGTERM");
            _exit(r == 0 ? 98 : errno);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        result = -1;
        error = WEXITSTATUS(status);
    } else {
        // Mode 0 on the socket file denies the connection to a non-root caller. FakeLauncher's
        // destructor still unlinks the name.
        ASSERT_EQ(chmod(launcher.path().c_str(), 0), 0);
        result = Shutdown(pid, "SIGTERM");
        error = errno;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, EPERM);
    EXPECT_TRUE(launcher.received().empty());
}

// ---- Check --------------------------------------------------------------

TEST(dbhostCheck, MatchesProcessNameAndPidFile)
{
    TempDir dir;
    const std::string data = dir.sub("data");
    fs::create_directory(data);
    const std::string pidFile = data + "/halvard.pid";
    const int self = getpid();
    const std::string me = std::to_string(self);
    // This program is the process under test: its file name is tests_dbhost.
    const std::string exeName = fs::read_symlink("/proc/self/exe").filename().string();
    ASSERT_EQ(exeName, "tests_dbhost");
    const std::string longName(64, 'x');

    struct Case {
        const char *label;
        std::optional<std::string> pidText; // nullopt: no pid file
        int pid;
        const char *exe;
        int result;
        int error;
    };
    // The table expects the name to match, ignoring case, as a suffix of the process's file name,
    // so "DBHOST" matches and "xtests_dbhost" does not. A leading number in halvard.pid must equal
    // the pid: "-" followed by the pid and text after it are accepted, while zero, an empty file
    // or a leading word are not.
    const std::vector<Case> cases = {
        { "own pid", me + "\n", self, "tests_dbhost", 0, 0 },
        { "capital letters", me, self, "TESTS_DBHOST", 0, 0 },
        { "name suffix", me, self, "DBHOST", 0, 0 },
        { "negative pid in the file", "-" + me, self, "tests_dbhost", 0, 0 },
        { "text after the number", me + " started 2024", self, "tests_dbhost", 0, 0 },
        { "name longer than the file name", me, self, "xtests_dbhost", -1, ESRCH },
        { "other name", me, self, "hvdb", -1, ESRCH },
        { "default name", me, self, nullptr, -1, ESRCH },
        { "other pid in the file", std::to_string(self + 1), self, "tests_dbhost", -1, ESRCH },
        { "zero in the file", "0", self, "tests_dbhost", -1, ESRCH },
        { "empty file", "", self, "tests_dbhost", -1, ESRCH },
        { "no number", "pid " + me, self, "tests_dbhost", -1, ESRCH },
        { "no pid file", std::nullopt, self, "tests_dbhost", -1, ESRCH },
        { "pid 0", me, 0, "tests_dbhost", -1, EINVAL },
        { "name longer than 63", me, self, longName.c_str(), -1, EINVAL },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Removed before every case, so a "no pid file" case never sees the previous case's file.
        fs::remove(pidFile);
        if (c.pidText)
            writeFile(pidFile, *c.pidText);
        errno = 0;
        EXPECT_EQ(Check(c.pid, data.c_str(), c.exe), c.result);
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

TEST(dbhostCheck, RejectsMissingFoldersAndProcesses)
{
    TempDir dir;
    const std::string data = dir.sub("data");
    fs::create_directory(data);

    // A process that has ended, its pid written into the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    writeFile(data + "/halvard.pid", std::to_string(child));

    errno = 0;
    EXPECT_EQ(Check(child, data.c_str(), "tests_dbhost"), -1);
    EXPECT_EQ(errno, ESRCH);

    writeFile(data + "/halvard.pid", std::to_string(getpid()));
    for (const char *folder : { static_cast<const char *>(nullptr), "", "/nonexistent/tessaly" }) {
        SCOPED_TRACE(folder ? folder : "(null)");
        EXPECT_EQ(Check(getpid(), folder, "tests_dbhost"), -1);
    }
    // The pid file's own path is passed as the folder, so a path that exists but is not a
    // directory is refused.
    EXPECT_EQ(Check(getpid(), (data + "/halvard.pid").c_str(), "tests_dbhost"), -1) << "a file is no folder";
}

// ---- Ping ---------------------------------------------------------------

// A TCP server that answers every connection attempt as PostgreSQL does
// while it starts: SSL refused, then the start-up packet answered with the
// error 57P03 ("cannot connect now").
class StartingServer {
public:
    // Binds with port 0, so the kernel picks a free port, and getsockname reads it back into
    // port_.
    StartingServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0
            || getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown() makes the blocked accept4 fail, which ends serve(). Only then is the thread
    // joined and fd_ closed.
    ~StartingServer()
    {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }

private:
    // Each message starts with a 4-byte big-endian length that counts itself. An SSL request, for
    // instance, has length 8, so it has a 4-byte body, which holds the request code. Encryption
    // requests get "N" and the loop reads on. The next packet, the start-up one, gets the error
    // and the connection is closed.
    void serve()
    {
        for (;;) {
            int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                return;
            for (;;) {
                uint32_t length = 0;
                if (recv(conn, &length, 4, MSG_WAITALL) != 4)
                    break;
                std::string body(ntohl(length) - 4, '\0');
                if (!body.empty() && recv(conn, body.data(), body.size(), MSG_WAITALL) != ssize_t(body.size()))
                    break;
                uint32_t code = 0;
                memcpy(&code, body.data(), 4);
                if (ntohl(code) == 80877103 || ntohl(code) == 80877104) { // SSL or GSS encryption request
                    send(conn, "N", 1, MSG_NOSIGNAL);
                    continue;
                }
                const std::string fields = std::string("SFATAL") + '\0' + "C57P03" + '\0'
                                           + "Mthe database system is starting up" + '\0' + '\0';
                // The length in an 'E' message counts its own four bytes and the fields, but not
                // the type byte.
                const uint32_t size = htonl(uint32_t(fields.size() + 4));
                std::string message = "E";
                message.append(reinterpret_cast<const char *>(&size), 4).append(fields);
                send(conn, message.data(), message.size(), MSG_NOSIGNAL);
                break;
            }
            close(conn);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Ping tells why it failed: only "no server" lets a caller start one.
TEST(dbhostPing, TellsNoServerFromAServerStillStarting)
{
    StartingServer starting;
    // freePort() gives a port nobody holds at that moment, so connecting to it is refused.
    const std::string closed = "user=SYSTEM password=x host=127.0.0.1 dbname=Tessaly2007 port=" + std::to_string(freePort());
    const std::string early = "user=SYSTEM password=x host=127.0.0.1 dbname=Tessaly2007 sslmode=disable port="
                              + std::to_string(starting.port());
    struct Case {
        const char *label;
        const char *conninfo;
        int error;
    };
    // The cases expect EINVAL for no connection string or an unparsable one, ESRCH when nothing
    // listens, and EAGAIN for a server that answers but is still starting.
    const std::vector<Case> cases = {
        { "null", nullptr, EINVAL },
        { "nobody listens", closed.c_str(), ESRCH },
        { "URI to a closed port", "postgresql://127.0.0.1:1/none", ESRCH },
        { "not a connection string", "not a = connection string", EINVAL },
        { "server starting", early.c_str(), EAGAIN },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        errno = 0;
        EXPECT_EQ(Ping(c.conninfo), -1);
        EXPECT_EQ(errno, c.error);
    }
}

// A process that took the launcher's socket name in its folder answers
// like a launcher, but it is not the process asked for.
TEST(dbhostShutdown, RefusesAnImpostorOnTheLaunchersSocket)
{
    TempDir dir;
    const int self = getpid();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child binds the socket name the test's own pid would use, with an absolute path so no
    // chdir is needed there. It writes to the pipe only once it is listening, and the parent
    // blocks on that byte, so Shutdown never runs before the socket exists.
    pid_t impostor = fork();
    ASSERT_GE(impostor, 0);
    if (impostor == 0) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s/syssignal_%d", dir.str().c_str(), self);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "x", 1);
        for (;;) { // echoes whatever it is sent
            int conn = accept(fd, nullptr, nullptr);
            unsigned char byte;
            if (conn >= 0 && recv(conn, &byte, 1, 0) == 1)
                send(conn, &byte, 1, MSG_NOSIGNAL);
            close(conn);
        }
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const int oldCwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Shutdown looks for the socket name in the working folder, so the test enters dir just for
    // the call. It goes back before the assertions, so no early return leaves the process inside a
    // folder that TempDir removes.
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    errno = 0;
    const int result = Shutdown(self, "0");
    const int error = errno;
    ASSERT_EQ(fchdir(oldCwd), 0);
    close(oldCwd);
    // The impostor loops forever, so it is killed and reaped here. The results are checked only
    // after this cleanup.
    kill(impostor, SIGKILL);
    waitpid(impostor, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ESRCH);
}

} // namespace
