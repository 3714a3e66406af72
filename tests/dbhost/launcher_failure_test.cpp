// How the launcher ends when things go wrong: a first start that fails half
// way, a server that dies on its own or cannot bind its port, and signals
// sent to the launcher itself. Each case checks the exit status a caller
// sees and that the launcher leaves no files of its own behind.
#include "dbhost.h"
#include "dbhost_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <vector>

extern char **environ;

using namespace dbhosttest;

namespace {

const std::string kBinDir = TESSALY_BIN_DIR;

std::string postgresBinDir()
{
    const char *env = getenv("TESSALY_PG_BINDIR");
    return env && *env ? env : "/usr/lib/postgresql/15/bin";
}

// The launcher as a child of the test, so that its exit status can be read.
class Launcher {
public:
    Launcher(const TempDir &dir, const std::string &data, const std::string &port,
        const std::string &pgBinDir = std::string())
    {
        std::vector<std::string> args = {kBinDir + "/hvdb", "-Z", "-D", data, "-p", port};
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            if (std::string(*e).rfind("TESSALY_PG_BINDIR=", 0) != 0)
                env.emplace_back(*e);
        }
        if (!pgBinDir.empty())
            env.push_back("TESSALY_PG_BINDIR=" + pgBinDir);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string err = dir.sub("stderr.txt");
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int rc =
            posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, pointers(args).data(), pointers(env).data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start the launcher");
    }
    ~Launcher()
    {
        if (!status_) {
            kill(pid_, SIGQUIT);
            if (!exitStatus(std::chrono::seconds(30))) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    pid_t pid() const { return pid_; }

    // The exit status (128 + signal for a signal), or nothing before limit.
    std::optional<int> exitStatus(std::chrono::seconds limit)
    {
        waitUntil(
            [&] {
                int status = 0;
                if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_.has_value();
            },
            limit);
        return status_;
    }

private:
    static std::vector<char *> pointers(std::vector<std::string> &strings)
    {
        std::vector<char *> out;
        for (auto &s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    }

    pid_t pid_ = 0;
    std::optional<int> status_;
};

std::string conninfo(const std::string &data, const std::string &port)
{
    return "user=SYSTEM port=" + port + " host='" + data + "' dbname=Tessaly2007";
}

// The files a launcher makes for itself beside and in the data folder.
std::vector<std::string> launcherFiles(const TempDir &dir, const std::string &data, pid_t pid)
{
    std::vector<std::string> left;
    for (const std::string &path : {data + "/halvard.pid", dir.sub("syssignal_" + std::to_string(pid))}) {
        if (fs::exists(fs::symlink_status(path)))
            left.push_back(path);
    }
    return left;
}

std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeScript(const std::string &path, const std::string &body)
{
    writeFile(path, "#!/bin/sh\n" + body,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
}

// A data folder whose path is too long for the server's private socket (the
// programs' one way in) cannot serve: the launcher says why and stops before
// it initialises anything.
TEST(dbhostLauncherFailure, AFolderTooDeepForTheSocketIsRefusedUntouched)
{
    TempDir dir;
    const std::string data = dir.sub(std::string(110, 'd'));
    fs::create_directory(data);
    Launcher launcher(dir, data, std::to_string(freePort()));
    const std::optional<int> status = launcher.exitStatus(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the launcher went on";
    EXPECT_NE(*status, 0);
    const std::string said = readFile(dir.sub("stderr.txt"));
    EXPECT_NE(said.find("too long for the server's private socket"), std::string::npos) << said;
    EXPECT_TRUE(entries(data).empty());
    EXPECT_TRUE(launcherFiles(dir, data, launcher.pid()).empty());
}

// A first start that fails at any step leaves the data folder as it was
// (empty) and no half-made cluster beside it, so the next start begins
// afresh instead of taking a broken cluster for a good one.
TEST(dbhostLauncherFailure, AFailedFirstStartLeavesNoHalfMadeCluster)
{
    const std::string real = postgresBinDir();
    struct Case {
        const char *label;
        std::string initdb; // script body of the programs standing in
        std::string postgres;
        const char *logged;
    };
    const std::vector<Case> cases = {
        {"initdb fails after writing part of the cluster",
            "mkdir -p \"$2/base\" && echo 15 > \"$2/PG_VERSION\"\necho 'initdb: disk full' >&2\nexit 1\n",
            "exec " + real + "/postgres \"$@\"\n", "initdb failed"},
        {"the system database cannot be created", "exec " + real + "/initdb \"$@\"\n",
            "if [ \"$1\" = --single ]; then echo 'could not create database' >&2; exit 1; fi\nexec " + real
                + "/postgres \"$@\"\n",
            "cannot create the database"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string bin = dir.sub("bin");
        fs::create_directory(bin);
        fs::permissions(bin,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec);
        writeScript(bin + "/initdb", c.initdb);
        writeScript(bin + "/postgres", c.postgres);
        const std::string data = dir.sub("data");
        fs::create_directory(data);

        Launcher launcher(dir, data, std::to_string(freePort()), bin);
        const auto status = launcher.exitStatus(std::chrono::seconds(120));
        ASSERT_TRUE(status.has_value()) << readFile(dir.sub("hvdb.log"));
        EXPECT_EQ(*status, 1);
        EXPECT_NE(readFile(dir.sub("stderr.txt")).find(c.logged), std::string::npos) << readFile(dir.sub("stderr.txt"));
        EXPECT_TRUE(fs::is_empty(data));
        EXPECT_EQ(entries(dir.str()), (std::vector<std::string>{"bin", "data", "hvdb.log", "stderr.txt"}));
    }
}

// One initialised cluster for the cases below, which start it again and
// again: initdb is the slow part of a start.
class dbhostLauncherEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        data_ = dir_->sub("data");
        fs::create_directory(data_);
        const std::string port = std::to_string(freePort());
        Launcher first(*dir_, data_, port);
        ASSERT_TRUE(waitUntil([&] { return Ping(conninfo(data_, port).c_str()) == 0; }, std::chrono::seconds(120)))
            << readFile(dir_->sub("hvdb.log"));
        kill(first.pid(), SIGINT);
        ASSERT_EQ(first.exitStatus(std::chrono::seconds(60)), 0);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // The server stopped for good: the next start must not find a running
    // postmaster or its children still holding the shared memory.
    static bool serverGone()
    {
        const int postmaster = atoi(readFile(data_ + "/postmaster.pid").c_str());
        return postmaster <= 0 || processGone(postmaster);
    }

    static TempDir *dir_;
    static std::string data_;
};

TempDir *dbhostLauncherEnd::dir_ = nullptr;
std::string dbhostLauncherEnd::data_;

// Signals sent to the launcher itself are passed to the server: the fast
// and smart shutdowns end both with status 0, a reload keeps both running.
TEST_F(dbhostLauncherEnd, SignalsToTheLauncherReachTheServer)
{
    struct Case {
        int signal;
        bool stops;
    };
    for (const Case &c : {Case{SIGHUP, false}, Case{SIGTERM, true}, Case{SIGINT, true}}) {
        SCOPED_TRACE(strsignal(c.signal));
        ASSERT_TRUE(waitUntil(serverGone, std::chrono::seconds(60)));
        const std::string port = std::to_string(freePort());
        Launcher launcher(*dir_, data_, port);
        ASSERT_TRUE(waitUntil([&] { return Ping(conninfo(data_, port).c_str()) == 0; }, std::chrono::seconds(60)))
            << readFile(dir_->sub("hvdb.log"));
        ASSERT_EQ(kill(launcher.pid(), c.signal), 0);
        if (c.stops) {
            EXPECT_EQ(launcher.exitStatus(std::chrono::seconds(60)), 0);
            EXPECT_EQ(Ping(conninfo(data_, port).c_str()), -1);
            EXPECT_EQ(launcherFiles(*dir_, data_, launcher.pid()), std::vector<std::string>{});
        } else {
            EXPECT_FALSE(launcher.exitStatus(std::chrono::seconds(2)).has_value());
            EXPECT_EQ(Ping(conninfo(data_, port).c_str()), 0);
            EXPECT_EQ(Check(launcher.pid(), data_.c_str(), "hvdb"), 0);
            kill(launcher.pid(), SIGINT);
            EXPECT_EQ(launcher.exitStatus(std::chrono::seconds(60)), 0);
        }
    }
}

// A server killed from outside ends the launcher with the signal's status.
TEST_F(dbhostLauncherEnd, AServerThatDiesEndsTheLauncher)
{
    ASSERT_TRUE(waitUntil(serverGone, std::chrono::seconds(60)));
    const std::string port = std::to_string(freePort());
    Launcher launcher(*dir_, data_, port);
    ASSERT_TRUE(waitUntil([&] { return Ping(conninfo(data_, port).c_str()) == 0; }, std::chrono::seconds(60)));
    const int postmaster = atoi(readFile(data_ + "/postmaster.pid").c_str());
    ASSERT_GT(postmaster, 0);
    ASSERT_NE(postmaster, launcher.pid());
    ASSERT_EQ(kill(postmaster, SIGKILL), 0);

    EXPECT_EQ(launcher.exitStatus(std::chrono::seconds(60)), 128 + SIGKILL);
    EXPECT_EQ(launcherFiles(*dir_, data_, launcher.pid()), std::vector<std::string>{});
    EXPECT_NE(readFile(dir_->sub("hvdb.log")).find("server stopped with status " + std::to_string(128 + SIGKILL)),
        std::string::npos);
    // The server's own children notice and follow; the next start recovers.
    ASSERT_TRUE(waitUntil([&] { return Ping(conninfo(data_, port).c_str()) == -1; }, std::chrono::seconds(60)));
    const std::string again = std::to_string(freePort());
    Launcher next(*dir_, data_, again);
    EXPECT_TRUE(waitUntil([&] { return Ping(conninfo(data_, again).c_str()) == 0; }, std::chrono::seconds(120)))
        << readFile(dir_->sub("hvdb.log"));
    kill(next.pid(), SIGINT);
    EXPECT_EQ(next.exitStatus(std::chrono::seconds(60)), 0);
}

// A socket bound to loopback on one family; -1 when that family is absent.
int listenOn(int family, int port)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    int bound = -1;
    if (family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_loopback;
        addr.sin6_port = htons(static_cast<uint16_t>(port));
        bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    } else {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bound = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    }
    if (bound != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A port someone else holds stops the server at once: the launcher ends
// with the server's failure, tidies up, and the holder keeps its port.
TEST_F(dbhostLauncherEnd, APortTakenEndsTheLauncherCleanly)
{
    ASSERT_TRUE(waitUntil(serverGone, std::chrono::seconds(60)));
    const int port = freePort();
    const int v4 = listenOn(AF_INET, port);
    ASSERT_GE(v4, 0);
    const int v6 = listenOn(AF_INET6, port); // absent on hosts without IPv6

    Launcher launcher(*dir_, data_, std::to_string(port));
    const auto status = launcher.exitStatus(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << readFile(dir_->sub("hvdb.log"));
    EXPECT_NE(*status, 0);
    EXPECT_EQ(launcherFiles(*dir_, data_, launcher.pid()), std::vector<std::string>{});
    const std::string log = readFile(dir_->sub("hvdb.log"));
    EXPECT_NE(log.find("could not create any TCP/IP sockets"), std::string::npos) << log;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(v4, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    EXPECT_EQ(ntohs(addr.sin_port), port);
    close(v4);
    if (v6 >= 0)
        close(v6);
}

} // namespace
