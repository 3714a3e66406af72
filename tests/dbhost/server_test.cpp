// The control library and the launcher together against a real PostgreSQL
// server: first start (initdb), ping, check, signals, stop and restart.
#include "dbhost.h"
#include "dbhost_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

extern char **environ;

using namespace dbhosttest;

namespace {

const std::string kBinDir = TESSALY_BIN_DIR;

std::string launcherLog(const TempDir &dir) { return readFile(dir.sub("hvdb.log")); }

// Stops whatever a failed test left running: the launcher, and the
// postmaster should the launcher be gone already.
class ServerGuard {
public:
    ServerGuard(std::string data) : data_(std::move(data)) {}
    ~ServerGuard()
    {
        for (int pid : pids_) {
            if (processGone(pid))
                continue;
            Shutdown(pid, "SIGQUIT");
            if (!waitUntil([&] { return processGone(pid); }, std::chrono::seconds(30)))
                kill(pid, SIGKILL);
        }
        std::string postmaster = readFile(data_ + "/postmaster.pid");
        int pm = atoi(postmaster.c_str());
        if (pm > 0 && !processGone(pm)) {
            kill(pm, SIGQUIT);
            waitUntil([&] { return processGone(pm); }, std::chrono::seconds(30));
        }
    }
    void add(int pid) { pids_.push_back(pid); }

private:
    std::string data_;
    std::vector<int> pids_;
};

// Runs the launcher directly; returns its exit status and its stderr.
std::pair<int, std::string> runLauncher(const std::vector<std::string> &args, const TempDir &dir)
{
    const std::string errPath = dir.sub("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = { kBinDir + "/hvdb" };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return { -1, "spawn failed" };
    int status = 0;
    waitpid(pid, &status, 0);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), readFile(errPath) };
}

TEST(dbhostServer, StartPingCheckSignalStopAndRestart)
{
    TempDir dir;
    const std::string data = dir.sub("data");
    fs::create_directory(data);
    const std::string port = std::to_string(freePort());
    // The superuser has no password: it comes in through the socket inside
    // the data folder, as the user who started the launcher.
    const std::string conninfo = "user=SYSTEM port=" + port + " host='" + data + "' dbname=Tessaly2007";
    ServerGuard guard(data);

    // First start: the launcher initialises the folder, then serves.
    const int pid = Startup(kBinDir.c_str(), data.c_str(), "hvdb", port.c_str());
    ASSERT_GT(pid, 0);
    guard.add(pid);
    ASSERT_TRUE(waitUntil([&] { return Ping(conninfo.c_str()) == 0; }, std::chrono::seconds(120)))
        << "the server never answered; launcher log:\n" << launcherLog(dir);
    EXPECT_TRUE(fs::exists(data + "/PG_VERSION"));
    // Over TCP the superuser cannot log in with any password; the server
    // answers, so Ping says "refused", not "no server".
    for (const char *password : { "TOLVERN", "", "WRONG" }) {
        SCOPED_TRACE(password);
        errno = 0;
        EXPECT_EQ(Ping(("user=SYSTEM password='" + std::string(password) + "' port=" + port
                        + " host=localhost dbname=Tessaly2007").c_str()),
                  -1);
        EXPECT_EQ(errno, EPERM);
    }
    EXPECT_EQ(launcherLog(dir).find("TOLVERN"), std::string::npos);
    struct stat logStat{};
    ASSERT_EQ(stat(dir.sub("hvdb.log").c_str(), &logStat), 0);
    EXPECT_EQ(logStat.st_mode & 0777, 0600u);

    // The pid file names the launcher, and the launcher is what Check finds.
    EXPECT_EQ(atoi(readFile(data + "/halvard.pid").c_str()), pid);
    // The signal socket sits beside the data folder, not under /tmp.
    const std::string socketPath = dir.sub("syssignal_" + std::to_string(pid));
    struct stat st{};
    ASSERT_EQ(stat(socketPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists("/tmp/syssignal_" + std::to_string(pid)));

    // A second launcher on the running folder refuses at once and leaves
    // the first one, its pid file and its socket as they were.
    {
        const std::string before = readFile(data + "/halvard.pid");
        auto [status, err] = runLauncher({ "-Z", "-D", data, "-p", port }, dir);
        EXPECT_NE(status, 0);
        EXPECT_NE(err.find("already runs"), std::string::npos) << err;
        EXPECT_EQ(readFile(data + "/halvard.pid"), before);
        EXPECT_TRUE(fs::exists(socketPath));
        EXPECT_EQ(Check(pid, data.c_str(), "hvdb"), 0);
        EXPECT_EQ(Ping(conninfo.c_str()), 0);
    }

    // Another user gets no signal through, even where the socket's mode
    // would let it connect: the launcher asks the kernel who is calling.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(99);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
                _exit(98);
            unsigned char byte = 2; // SIGINT
            unsigned char reply = 0;
            // The launcher may close before the byte is even sent: what
            // counts is that no reply comes.
            (void)!send(fd, &byte, 1, MSG_NOSIGNAL);
            _exit(recv(fd, &reply, 1, 0) <= 0 ? 0 : 96);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        ASSERT_EQ(chmod(socketPath.c_str(), 0600), 0);
        EXPECT_NE(launcherLog(dir).find("signal refused"), std::string::npos) << launcherLog(dir);
        EXPECT_EQ(Ping(conninfo.c_str()), 0);
    }

    struct CheckCase {
        const char *exe;
        int result;
    };
    for (const CheckCase &c : { CheckCase{ "hvdb", 0 }, CheckCase{ "HVDB", 0 }, CheckCase{ "postgres", -1 } }) {
        SCOPED_TRACE(c.exe);
        EXPECT_EQ(Check(pid, data.c_str(), c.exe), c.result);
    }
    const std::string pidText = readFile(data + "/halvard.pid");
    writeFile(data + "/halvard.pid", "-" + std::to_string(pid), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Check(pid, data.c_str(), "hvdb"), 0);
    writeFile(data + "/halvard.pid", pidText, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // Signal 0 is confirmed and changes nothing; SIGHUP reaches PostgreSQL.
    EXPECT_EQ(Shutdown(pid, "0"), 0);
    EXPECT_EQ(Ping(conninfo.c_str()), 0);
    EXPECT_EQ(Shutdown(pid, "SIGHUP"), 0);
    EXPECT_TRUE(waitUntil([&] { return launcherLog(dir).find("received SIGHUP, reloading configuration files") != std::string::npos; },
                          std::chrono::seconds(30)))
        << launcherLog(dir);
    EXPECT_EQ(Ping(conninfo.c_str()), 0);

    // SIGTERM stops the server and the launcher, which tidies up after itself.
    ASSERT_EQ(Shutdown(pid, "SIGTERM"), 0);
    ASSERT_TRUE(waitUntil([&] { return processGone(pid); }, std::chrono::seconds(60))) << launcherLog(dir);
    EXPECT_EQ(Ping(conninfo.c_str()), -1);
    errno = 0;
    EXPECT_EQ(Check(pid, data.c_str(), "hvdb"), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(fs::exists(socketPath));
    EXPECT_FALSE(fs::exists(data + "/halvard.pid"));
    EXPECT_FALSE(fs::exists(data + "/postmaster.pid"));
    errno = 0;
    EXPECT_EQ(Shutdown(pid, "SIGTERM"), -1);
    EXPECT_EQ(errno, ESRCH);

    // A second start reuses the initialised folder; SIGINT stops it. A link
    // planted as halvard.pid is replaced, never written through.
    const std::string victim = dir.sub("victim.txt");
    writeFile(victim, "untouched");
    ASSERT_EQ(symlink(victim.c_str(), (data + "/halvard.pid").c_str()), 0);
    const int again = Startup(kBinDir.c_str(), data.c_str(), "hvdb", port.c_str());
    ASSERT_GT(again, 0);
    guard.add(again);
    ASSERT_TRUE(waitUntil([&] { return Ping(conninfo.c_str()) == 0; }, std::chrono::seconds(60))) << launcherLog(dir);
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data + "/halvard.pid")));
    EXPECT_EQ(Check(again, data.c_str(), "hvdb"), 0);
    EXPECT_EQ(Shutdown(again, "SIGINT"), 0);
    EXPECT_TRUE(waitUntil([&] { return processGone(again); }, std::chrono::seconds(60))) << launcherLog(dir);
    EXPECT_EQ(Ping(conninfo.c_str()), -1);
}

TEST(dbhostLauncher, RejectsBadCommandLines)
{
    TempDir dir;
    const std::string data = dir.sub("data");
    struct Case {
        const char *label;
        std::vector<std::string> args;
        const char *message;
    };
    const std::vector<Case> cases = {
        { "no data folder", { "-Z" }, "usage" },
        { "-D without a value", { "-Z", "-D" }, "usage" },
        { "unknown option", { "-Z", "-D", data, "-x" }, "usage" },
        { "port not a number", { "-Z", "-D", data, "-p", "54x" }, "invalid port" },
        { "parent folder missing", { "-Z", "-D", dir.sub("no/data") }, "cannot create the data folder" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto [status, err] = runLauncher(c.args, dir);
        EXPECT_NE(status, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(data + "/PG_VERSION"));
}

// Ownership changes only for a folder the launcher makes itself: a data
// folder someone else made is refused and left as it was.
TEST(dbhostLauncher, NeverTakesOverADataFolderItDidNotMake)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root hands the data folder to another user";
    TempDir dir;
    const std::string data = dir.sub("data");
    fs::create_directory(data);
    fs::permissions(data, fs::perms::owner_all);
    writeFile(data + "/PG_VERSION", "15\n");

    auto [status, err] = runLauncher({ "-Z", "-D", data, "-p", std::to_string(freePort()) }, dir);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("does not belong to user"), std::string::npos) << err;
    for (const std::string &path : { data, data + "/PG_VERSION" }) {
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << path;
    }
    EXPECT_FALSE(fs::exists(data + "/halvard.pid"));
}

TEST(dbhostLauncher, RefusesAFolderTheServerUserCannotReach)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root hands the server to another user";
    TempDir dir;
    const std::string locked = dir.sub("locked");
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_all);
    const std::string data = locked + "/data";

    auto [status, err] = runLauncher({ "-Z", "-D", data, "-p", std::to_string(freePort()) }, dir);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("cannot reach"), std::string::npos) << err;
    // Nothing half-made is left behind.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(locked))
        left.push_back(entry.path().filename().string());
    std::vector<std::string> expected = { "data", "hvdb.log" };
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::is_empty(data));
}

} // namespace
