/* hvdb: the local database server launcher.
 *
 *   hvdb -Z -D <datadir> [-p <port>]
 *
 * Runs PostgreSQL's postmaster for <datadir> as a child and stays in front
 * of it, so that the process the control library starts, checks and signals
 * is this one:
 *   - the data folder is locked (flock on its directory handle) for the
 *     launcher's life: a second launcher on the same folder refuses to start
 *     and touches nothing;
 *   - a data folder without PG_VERSION is initialised first (superuser SYSTEM
 *     without a password, reached only through the server's private socket
 *     inside the data folder; UTF8; TCP on localhost with SCRAM; the system
 *     database);
 *   - <datadir>/halvard.pid holds this launcher's pid;
 *   - the socket "syssignal_<pid>" in the launcher's working folder (the
 *     folder holding the data folder) takes one-byte signal numbers from the
 *     launcher's own user or root, sends the matching Linux signal to the
 *     postmaster and echoes the byte;
 *   - SIGTERM/SIGINT/SIGQUIT/SIGHUP received here are passed on;
 *   - the launcher exits with the postmaster's status.
 * Started as root, PostgreSQL runs as the "postgres" user (it refuses root);
 * the launcher then never follows a link where that user could plant one.
 *
 * The server's output and the launcher's messages go to hvdb.log beside the
 * data folder (<datadir>/../hvdb.log, mode 0600): initdb needs the data
 * folder empty, and the log should survive a data folder that is replaced.
 * Messages also go to stderr for a person running the launcher by hand. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <libgen.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define SUPERUSER "SYSTEM"
#define SYSTEM_DATABASE "Tessaly2007"
#define PG_DEFAULT_BINDIR "/usr/lib/postgresql/15/bin"
#define SERVICE_USER "postgres"

static int log_fd = -1;
static char pg_bindir[PATH_MAX];

/* The identity PostgreSQL runs under; run_as == 0 means "as we are". */
static int run_as;
static uid_t run_uid;
static gid_t run_gid;
static char run_user[64];

static void say(const char *fmt, ...)
{
    char msg[2048];
    time_t now = time(NULL);
    struct tm tm;
    localtime_r(&now, &tm);
    int head = (int)strftime(msg, sizeof msg, "%Y-%m-%d %H:%M:%S ", &tm);
    head += snprintf(msg + head, sizeof msg - (size_t)head, "hvdb[%d]: ", (int)getpid());
    va_list ap;
    va_start(ap, fmt);
    int body = vsnprintf(msg + head, sizeof msg - (size_t)head - 1, fmt, ap);
    va_end(ap);
    size_t len = (size_t)head + (body < 0 ? 0 : (size_t)body);
    if (len > sizeof msg - 2)
        len = sizeof msg - 2;
    msg[len++] = '\n';

    if (write(STDERR_FILENO, msg + head, len - (size_t)head) < 0) {
        /* nothing better to do */
    }
    struct stat a, b;
    int same = log_fd >= 0 && fstat(log_fd, &a) == 0 && fstat(STDERR_FILENO, &b) == 0
               && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (log_fd >= 0 && !same && write(log_fd, msg, len) < 0) {
        /* the message went to stderr at least */
    }
}

static void usage(void)
{
    fprintf(stderr, "usage: hvdb -Z -D <datadir> [-p <port>]\n");
}

/* ---- helpers ---------------------------------------------------------- */

/* dir + "/" + name into out; -1 when it does not fit. */
static int path_join(char *out, size_t size, const char *dir, const char *name)
{
    int n = snprintf(out, size, "%s/%s", dir, name);
    if (n < 0 || (size_t)n >= size) {
        say("path too long: %s/%s", dir, name);
        return -1;
    }
    return 0;
}

static int is_executable(const char *dir, const char *name)
{
    char path[PATH_MAX];
    if (path_join(path, sizeof path, dir, name) != 0)
        return 0;
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

/* TESSALY_PG_BINDIR, then Debian's PostgreSQL 15, then the PATH. */
static int find_pg_bindir(void)
{
    const char *env = getenv("TESSALY_PG_BINDIR");
    if (env && *env) {
        if (!is_executable(env, "postgres") || !is_executable(env, "initdb")) {
            say("TESSALY_PG_BINDIR=%s holds no postgres and initdb programs", env);
            return -1;
        }
        snprintf(pg_bindir, sizeof pg_bindir, "%s", env);
        return 0;
    }
    if (is_executable(PG_DEFAULT_BINDIR, "postgres") && is_executable(PG_DEFAULT_BINDIR, "initdb")) {
        snprintf(pg_bindir, sizeof pg_bindir, "%s", PG_DEFAULT_BINDIR);
        return 0;
    }
    const char *path = getenv("PATH");
    if (path) {
        char *copy = strdup(path);
        if (!copy)
            return -1;
        for (char *save = NULL, *dir = strtok_r(copy, ":", &save); dir; dir = strtok_r(NULL, ":", &save)) {
            if (*dir && is_executable(dir, "postgres") && is_executable(dir, "initdb")) {
                snprintf(pg_bindir, sizeof pg_bindir, "%s", dir);
                free(copy);
                return 0;
            }
        }
        free(copy);
    }
    say("cannot find the PostgreSQL programs (postgres, initdb): set TESSALY_PG_BINDIR or install PostgreSQL 15");
    return -1;
}

static int resolve_run_identity(void)
{
    if (geteuid() != 0) {
        struct passwd *me = getpwuid(geteuid());
        snprintf(run_user, sizeof run_user, "%s", me ? me->pw_name : "(current)");
        run_as = 0;
        return 0;
    }
    struct passwd *pw = getpwnam(SERVICE_USER);
    if (!pw) {
        say("started as root, but there is no \"%s\" user to run the server as", SERVICE_USER);
        return -1;
    }
    run_as = 1;
    run_uid = pw->pw_uid;
    run_gid = pw->pw_gid;
    snprintf(run_user, sizeof run_user, "%s", pw->pw_name);
    return 0;
}

/* In a forked child: take the server's identity. */
static int drop_privileges(void)
{
    if (!run_as)
        return 0;
    if (setgid(run_gid) != 0 || initgroups(run_user, run_gid) != 0 || setuid(run_uid) != 0)
        return -1;
    return 0;
}

static void close_other_fds(void)
{
    if (close_range(3, ~0U, 0) != 0) {
        long max = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (max > 0 ? max : 1024); ++fd)
            close((int)fd);
    }
}

static void reset_signals(void)
{
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, NULL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
}

/* Forks a child that runs argv as the server identity with stdin from
 * stdin_fd (or /dev/null) and stdout/stderr into the log. */
static pid_t spawn(char *const argv[], int stdin_fd)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;

    int in = stdin_fd >= 0 ? stdin_fd : open("/dev/null", O_RDONLY);
    int out = log_fd >= 0 ? log_fd : open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
        _exit(126);
    close_other_fds();
    reset_signals();
    /* Its own process group: a terminal's Ctrl-C reaches the launcher, which
     * decides what the server gets. */
    setpgid(0, 0);
    if (drop_privileges() != 0) {
        dprintf(2, "hvdb: cannot switch to user %s: %s\n", run_user, strerror(errno));
        _exit(126);
    }
    execv(argv[0], argv);
    dprintf(2, "hvdb: cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(127);
}

static int wait_child(pid_t pid)
{
    int status;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

static int run(char *const argv[], int stdin_fd)
{
    pid_t pid = spawn(argv, stdin_fd);
    if (pid < 0)
        return -1;
    return wait_child(pid);
}

/* Whether the server identity can read, write and enter path. */
static int server_can_reach(const char *path)
{
    if (!run_as)
        return access(path, R_OK | W_OK | X_OK) == 0;
    pid_t pid = fork();
    if (pid == 0) {
        if (drop_privileges() != 0)
            _exit(2);
        _exit(access(path, R_OK | W_OK | X_OK) == 0 ? 0 : 1);
    }
    return pid > 0 && wait_child(pid) == 0;
}

/* Removes the folder name in parent_fd, a tree the server's user made. The
 * walk runs as that user, so a link planted inside can never lead it where
 * that user could not already write; the emptied folder itself sits in our
 * folder and is removed here, through the folder's handle. */
static int remove_entry(const char *path, const struct stat *st, int flag, struct FTW *ftw)
{
    (void)st;
    if (ftw->level == 0)
        return 0;
    return (flag == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : 1;
}

static void remove_tree_at(int parent_fd, const char *parent, const char *name)
{
    char path[PATH_MAX];
    if (path_join(path, sizeof path, parent, name) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        if (drop_privileges() != 0)
            _exit(1);
        nftw(path, remove_entry, 32, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
        _exit(0);
    }
    if (pid > 0)
        wait_child(pid);
    unlinkat(parent_fd, name, AT_REMOVEDIR);
}

/* Writes text into the file name of folder dir_fd; never through a link. */
static int write_at(int dir_fd, const char *name, const char *text, int flags)
{
    int fd = openat(dir_fd, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return -1;
    size_t len = strlen(text);
    ssize_t n = write(fd, text, len);
    int ok = n == (ssize_t)len;
    return (close(fd) == 0 && ok) ? 0 : -1;
}

/* The data folder's handle, locked for as long as this launcher lives (the
 * lock goes with the descriptor, which no child inherits); -1 when another
 * launcher holds it or the folder cannot be opened. */
static int open_locked(int parent_fd, const char *name, const char *datadir)
{
    int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        say("cannot open the data folder %s: %s", datadir, strerror(errno));
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            say("a server launcher already runs for %s; this one stops and changes nothing", datadir);
        else
            say("cannot lock the data folder %s: %s", datadir, strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

/* ---- first start ------------------------------------------------------ */

/* Creates the system database with the server in single-user mode, before
 * anything can connect. exit_on_error turns an SQL error into a failure. */
static int create_system_database(const char *cluster)
{
    char postgres[PATH_MAX];
    if (path_join(postgres, sizeof postgres, pg_bindir, "postgres") != 0)
        return -1;
    char *argv[] = { postgres, "--single", "-D", (char *)cluster, "-c", "exit_on_error=on", "postgres", NULL };

    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = spawn(argv, in[0]);
    close(in[0]);
    if (pid < 0) {
        close(in[1]);
        return -1;
    }
    static const char sql[] = "CREATE DATABASE \"" SYSTEM_DATABASE "\";\n";
    ssize_t n = write(in[1], sql, sizeof sql - 1);
    close(in[1]);
    int status = wait_child(pid);
    return (n == (ssize_t)(sizeof sql - 1) && status == 0) ? 0 : -1;
}

/* Who may log in how. The programs come in through the socket inside the
 * data folder (mode 0700, the server user's), where the programs' role gives
 * its password (SCRAM) and the superuser is let in only as the operating
 * system users that pg_ident.conf maps to it. Over TCP only members of the
 * login group may come in, with their password; no superuser is one, so
 * none logs in that way, whatever its password. Written at every start, so
 * an older installation's rules are replaced. */
#define TCP_LOGIN_GROUP "tessaly_tcp_login"
static const char hba_conf[] = "# Written by hvdb at every start.\n"
                               "local  all  " SUPERUSER "  peer  map=launcher\n"
                               "local  all  all     scram-sha-256\n"
                               "host   all  +" TCP_LOGIN_GROUP "  127.0.0.1/32  scram-sha-256\n"
                               "host   all  +" TCP_LOGIN_GROUP "  ::1/128       scram-sha-256\n"
                               "host   all  all     all           reject\n";

/* Writes pg_hba.conf into the data folder as the server's user, so that the
 * file stays that user's and no link it planted is followed with our rights. */
static int write_access_rules(int cluster_fd)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (drop_privileges() != 0)
            _exit(1);
        _exit(write_at(cluster_fd, "pg_hba.conf", hba_conf, O_CREAT | O_TRUNC) == 0 ? 0 : 1);
    }
    return pid > 0 && wait_child(pid) == 0 ? 0 : -1;
}

/* The launcher's own user and the server's user may act as the superuser. */
static int write_ident_conf(int cluster_fd)
{
    struct passwd *me = getpwuid(geteuid());
    if (!me)
        return -1;
    char text[512];
    int n = snprintf(text, sizeof text, "# Written by hvdb.\nlauncher  %s  " SUPERUSER "\n", me->pw_name);
    if (run_as && strcmp(run_user, me->pw_name) != 0)
        n += snprintf(text + n, sizeof text - (size_t)n, "launcher  %s  " SUPERUSER "\n", run_user);
    return (n > 0 && (size_t)n < sizeof text) ? write_at(cluster_fd, "pg_ident.conf", text, O_TRUNC) : -1;
}

/* Initialises a cluster in a sibling folder and moves it into place only
 * when complete, so a failed first start never leaves a half-made cluster
 * that a later start would take for a good one. */
static int initialise(int parent_fd, const char *parent, const char *name)
{
    char datadir[PATH_MAX];
    char cluster_name[NAME_MAX + 1];
    char cluster[PATH_MAX];
    if (path_join(datadir, sizeof datadir, parent, name) != 0)
        return -1;
    say("initialising a new database cluster in %s", datadir);
    int n = snprintf(cluster_name, sizeof cluster_name, "%s.hvdb-init-%d", name, (int)getpid());
    if (n < 0 || (size_t)n >= sizeof cluster_name || path_join(cluster, sizeof cluster, parent, cluster_name) != 0) {
        say("data folder name too long: %s", datadir);
        return -1;
    }
    remove_tree_at(parent_fd, parent, cluster_name); /* left by an earlier launcher with our pid */
    if (mkdirat(parent_fd, cluster_name, 0700) != 0) {
        say("cannot create %s: %s", cluster, strerror(errno));
        return -1;
    }
    int rc = -1;
    /* The one change of ownership there is: the new, empty folder, through
     * its handle. Everything in it is made by the server's user. */
    int cluster_fd = openat(parent_fd, cluster_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (cluster_fd < 0 || (run_as && fchown(cluster_fd, run_uid, run_gid) != 0)) {
        say("cannot give %s to user %s: %s", cluster, run_user, strerror(errno));
        goto out;
    }
    if (!server_can_reach(cluster)) {
        say("user %s cannot reach the data folder %s: every parent folder must let it pass (mode o+x)",
            run_user, datadir);
        goto out;
    }

    char initdb[PATH_MAX];
    if (path_join(initdb, sizeof initdb, pg_bindir, "initdb") != 0)
        goto out;
    /* No password anywhere: pg_hba.conf below replaces initdb's. */
    char *argv[] = { initdb, "-D", cluster, "-U", SUPERUSER, "-E", "UTF8", "--locale=C.UTF-8",
                     "--auth-local=peer", "--auth-host=reject", "--no-instructions", NULL };
    int status = run(argv, -1);
    if (status != 0) {
        say("initdb failed (status %d); see the log", status);
        goto out;
    }

    /* TCP on localhost; the only socket file is the private one the
     * launcher asks for on the server's command line. */
    if (write_at(cluster_fd, "postgresql.conf",
            "\n# Added by hvdb\nlisten_addresses = 'localhost'\nunix_socket_directories = ''\n", O_APPEND)
            != 0
        || write_ident_conf(cluster_fd) != 0) {
        say("cannot write the configuration of %s: %s", cluster, strerror(errno));
        goto out;
    }
    if (create_system_database(cluster) != 0) {
        say("cannot create the database \"%s\"; see the log", SYSTEM_DATABASE);
        goto out;
    }

    /* rename() replaces an empty folder, which is what callers create. */
    if (renameat(parent_fd, cluster_name, parent_fd, name) != 0) {
        say("cannot move the new cluster into %s: %s", datadir, strerror(errno));
        goto out;
    }
    rc = 0;
out:
    if (cluster_fd >= 0)
        close(cluster_fd);
    if (rc != 0)
        remove_tree_at(parent_fd, parent, cluster_name);
    return rc;
}

/* ---- signal socket ---------------------------------------------------- */

/* The callers' signal numbers, by the names they carry, to Linux signals. */
static int native_signal(int n)
{
    switch (n) {
    case 1: return SIGHUP;
    case 2: return SIGINT;
    case 3: return SIGQUIT;
    case 4: return SIGILL;
    case 5: return SIGTRAP;
    case 6: return SIGABRT; /* SIGIOT */
    case 7: return SIGBUS;
    case 8: return SIGFPE;
    case 9: return SIGKILL;
    case 10: return SIGUSR1;
    case 11: return SIGSEGV;
    case 12: return SIGUSR2;
    case 13: return SIGPIPE;
    case 14: return SIGALRM;
    case 15: return SIGTERM;
#ifdef SIGSTKFLT
    case 16: return SIGSTKFLT;
#else
    case 16: return SIGTERM;
#endif
    case 17: return SIGCHLD;
    case 18: return SIGCONT;
    case 19: return SIGSTOP;
    case 20: return SIGTSTP;
    case 21: return SIGINT; /* SIGBREAK: the console's break key */
    case 22: return SIGABRT;
    case 23: return SIGTTIN;
    case 24: return SIGTTOU;
    case 25: return SIGURG;
    case 26: return SIGXCPU;
    case 27: return SIGXFSZ;
    case 28: return SIGVTALRM;
    case 29: return SIGPROF;
    case 30: return SIGWINCH;
    case 31: return SIGIO;
    default: return 0;
    }
}

/* The socket's name, relative to the launcher's working folder (the folder
 * holding the data folder): callers reach it as /proc/<pid>/cwd/<name>, which
 * only the launcher's own user and root may follow. */
static char socket_name[32];
/* The data folder's handle: locked, and the base of every name inside it. */
static int data_fd = -1;
static char datadir[PATH_MAX];
static int pid_written;

static int open_signal_socket(void)
{
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    snprintf(socket_name, sizeof socket_name, "syssignal_%d", (int)getpid());
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_name);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        say("cannot create the signal socket: %s", strerror(errno));
        socket_name[0] = '\0';
        return -1;
    }
    unlink(socket_name); /* left by an earlier process with our pid */
    mode_t old = umask(0177); /* socket mode 0600: only our user may signal */
    int bound = bind(fd, (struct sockaddr *)&addr, sizeof addr);
    umask(old);
    if (bound != 0 || listen(fd, 16) != 0) {
        say("cannot listen on %s: %s", socket_name, strerror(errno));
        close(fd);
        socket_name[0] = '\0';
        return -1;
    }
    return fd;
}

/* Only the launcher's own user and root may signal the server. */
static int peer_allowed(int fd)
{
    struct ucred peer;
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0)
        return 0;
    if (peer.uid == 0 || peer.uid == geteuid())
        return 1;
    say("signal refused: process %d of user id %d may not signal this server", (int)peer.pid, (int)peer.uid);
    return 0;
}

/* One exchange: a byte in, the signal out, the same byte back. A signal
 * that cannot be delivered, or a caller not allowed to send it, gets no
 * reply, which the caller reads as "no such server". */
static void serve_signal(int listen_fd, pid_t server)
{
    int fd = accept4(listen_fd, NULL, NULL, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    struct pollfd p = { .fd = fd, .events = POLLIN, .revents = 0 };
    unsigned char n;
    if (peer_allowed(fd) && poll(&p, 1, 1000) == 1 && recv(fd, &n, 1, 0) == 1) {
        int sig = n <= 31 ? native_signal(n) : -1;
        int ok = sig == 0 || (sig > 0 && kill(server, sig) == 0);
        if (sig > 0)
            say("signal %d received, sending %s to the server: %s", n, strsignal(sig), ok ? "done" : strerror(errno));
        if (ok)
            send(fd, &n, 1, MSG_NOSIGNAL);
    }
    close(fd);
}

static int wake_pipe[2] = { -1, -1 };

static void on_signal(int sig)
{
    int saved = errno;
    unsigned char b = (unsigned char)sig;
    if (write(wake_pipe[1], &b, 1) < 0) {
        /* pipe full: a wake-up is already pending */
    }
    errno = saved;
}

static void cleanup_files(void)
{
    if (socket_name[0])
        unlink(socket_name);
    if (pid_written) {
        /* Only our own record, read without following a link. */
        char text[32] = "";
        int fd = openat(data_fd, "halvard.pid", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ssize_t n = read(fd, text, sizeof text - 1);
            text[n > 0 ? n : 0] = '\0';
            close(fd);
            if (atoi(text) == (int)getpid())
                unlinkat(data_fd, "halvard.pid", 0);
        }
    }
}

/* The data folder belongs to the server's user, who could plant a link
 * there: the record is written into a fresh file (O_EXCL creates a new one
 * and never opens a link) and renamed over halvard.pid, which replaces the
 * name itself and never what it points to. */
static int write_pid_file(void)
{
    char temp[48];
    char text[32];
    snprintf(temp, sizeof temp, "halvard.pid.%d", (int)getpid());
    int len = snprintf(text, sizeof text, "%d\n", (int)getpid());
    unlinkat(data_fd, temp, 0);
    int fd = openat(data_fd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    int ok = fd >= 0 && write(fd, text, (size_t)len) == len;
    if (fd >= 0 && close(fd) != 0)
        ok = 0;
    if (!ok || renameat(data_fd, temp, data_fd, "halvard.pid") != 0) {
        say("cannot write %s/halvard.pid: %s", datadir, strerror(errno));
        unlinkat(data_fd, temp, 0);
        return -1;
    }
    pid_written = 1;
    return 0;
}

/* "-k" for the server: its socket inside the data folder, the one way in
 * for the programs and the superuser. PostgreSQL's list syntax takes a
 * double-quoted name; a folder whose path is too long for a socket address
 * or holds a quote cannot serve, and the launcher does not start. */
static int socket_option(char *out, size_t size, const char *port)
{
    size_t plen = port ? strlen(port) : 4;
    size_t need = strlen(datadir) + sizeof "/.s.PGSQL." - 1 + plen;
    if (need >= sizeof((struct sockaddr_un *)0)->sun_path) {
        say("the data folder's path %s is too long for the server's private socket (%zu bytes with the"
            " socket's name, at most %zu fit); the server does not start",
            datadir, need, sizeof((struct sockaddr_un *)0)->sun_path - 1);
        return -1;
    }
    if (strchr(datadir, '"') || strchr(datadir, '\\')) {
        say("the data folder's path %s holds a quote or backslash, which the server's socket setting cannot"
            " name; the server does not start",
            datadir);
        return -1;
    }
    int n = snprintf(out, size, "unix_socket_directories=\"%s\"", datadir);
    return (n > 0 && (size_t)n < size) ? 0 : -1;
}

/* ---- main ------------------------------------------------------------- */

int main(int argc, char **argv)
{
    /* A child that exits without reading what it is sent (a failing
     * single-user server) must be a failed step, not the launcher killed
     * half way through a first start. Children get it back before exec. */
    signal(SIGPIPE, SIG_IGN);
    const char *datadir_arg = NULL;
    const char *port = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-Z") == 0)
            continue; /* the vendor server's option; nothing to do here */
        if (strcmp(argv[i], "-D") == 0 && i + 1 < argc)
            datadir_arg = argv[++i];
        else if (strcmp(argv[i], "-p") == 0 && i + 1 < argc)
            port = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    if (!datadir_arg || !*datadir_arg) {
        usage();
        return 2;
    }
    if (port && (!*port || strspn(port, "0123456789") != strlen(port))) {
        fprintf(stderr, "hvdb: invalid port \"%s\"\n", port);
        return 2;
    }

    /* The data folder is created if missing; its parent must exist. */
    if (mkdir(datadir_arg, 0700) != 0 && errno != EEXIST) {
        fprintf(stderr, "hvdb: cannot create the data folder %s: %s\n", datadir_arg, strerror(errno));
        return 1;
    }
    if (!realpath(datadir_arg, datadir)) {
        fprintf(stderr, "hvdb: cannot resolve the data folder %s: %s\n", datadir_arg, strerror(errno));
        return 1;
    }

    /* Everything is done relative to the handles of the folder holding the
     * data folder and of the data folder itself. */
    char parent[PATH_MAX];
    char name[PATH_MAX];
    char scratch[PATH_MAX];
    snprintf(scratch, sizeof scratch, "%s", datadir);
    snprintf(parent, sizeof parent, "%s", dirname(scratch));
    snprintf(scratch, sizeof scratch, "%s", datadir);
    snprintf(name, sizeof name, "%s", basename(scratch));
    int parent_fd = open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) {
        fprintf(stderr, "hvdb: cannot open %s: %s\n", parent, strerror(errno));
        return 1;
    }
    log_fd = openat(parent_fd, "hvdb.log", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat log_st;
    if (log_fd < 0)
        fprintf(stderr, "hvdb: cannot open the log %s/hvdb.log: %s (continuing without it)\n", parent, strerror(errno));
    else if (fstat(log_fd, &log_st) == 0 && log_st.st_uid == geteuid())
        fchmod(log_fd, 0600); /* a log of an earlier version may be readable by all */

    if (find_pg_bindir() != 0 || resolve_run_identity() != 0)
        return 1;
    /* A folder that cannot hold the server's socket cannot serve: said
     * before anything is made in it. */
    char sockets[PATH_MAX + 32];
    if (socket_option(sockets, sizeof sockets, port) != 0)
        return 1;

    data_fd = open_locked(parent_fd, name, datadir);
    if (data_fd < 0)
        return 1;
    struct stat st;
    if (fstatat(data_fd, "PG_VERSION", &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (initialise(parent_fd, parent, name) != 0)
            return 1;
        /* The new cluster replaced the folder locked so far. */
        close(data_fd);
        data_fd = open_locked(parent_fd, name, datadir);
        if (data_fd < 0)
            return 1;
    }
    if (run_as && (fstat(data_fd, &st) != 0 || st.st_uid != run_uid)) {
        say("the data folder %s does not belong to user %s; it was not made by this launcher", datadir, run_user);
        return 1;
    }
    if (!server_can_reach(datadir)) {
        say("user %s cannot reach the data folder %s: every parent folder must let it pass (mode o+x)",
            run_user, datadir);
        return 1;
    }
    /* The signal socket is made here, inside the installation. */
    if (fchdir(parent_fd) != 0) {
        say("cannot enter %s: %s", parent, strerror(errno));
        return 1;
    }

    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        say("cannot create a pipe: %s", strerror(errno));
        return 1;
    }
    /* Handlers before the child exists, so that no exit or signal is lost;
     * the child resets them before exec. */
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&sa.sa_mask);
    const int handled[] = { SIGCHLD, SIGTERM, SIGINT, SIGQUIT, SIGHUP };
    for (size_t i = 0; i < sizeof handled / sizeof handled[0]; ++i)
        sigaction(handled[i], &sa, NULL);

    char postgres[PATH_MAX];
    if (path_join(postgres, sizeof postgres, pg_bindir, "postgres") != 0)
        return 1;
    char *pg_argv[] = { postgres, "-D", datadir, "-c", "unix_socket_permissions=0700", NULL, NULL, NULL, NULL, NULL };
    int argc_pg = 5;
    pg_argv[argc_pg++] = "-c";
    pg_argv[argc_pg++] = sockets;
    if (write_access_rules(data_fd) != 0) {
        say("cannot write the access rules %s/pg_hba.conf", datadir);
        return 1;
    }
    if (port) {
        pg_argv[argc_pg++] = "-p";
        pg_argv[argc_pg++] = (char *)port;
    }
    pid_t server = spawn(pg_argv, -1);
    if (server < 0) {
        say("cannot start the server: %s", strerror(errno));
        return 1;
    }
    say("server started (pid %d) for %s%s%s", (int)server, datadir, port ? " on port " : "", port ? port : "");

    int listen_fd = open_signal_socket();
    if (listen_fd < 0 || write_pid_file() != 0) {
        kill(server, SIGINT);
        wait_child(server);
        cleanup_files();
        return 1;
    }

    int status = -1;
    while (status < 0) {
        struct pollfd fds[2] = {
            { .fd = wake_pipe[0], .events = POLLIN, .revents = 0 },
            { .fd = listen_fd, .events = POLLIN, .revents = 0 },
        };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            say("poll failed: %s", strerror(errno));
            kill(server, SIGINT);
            status = wait_child(server);
            break;
        }
        if (fds[0].revents & POLLIN) {
            unsigned char sigs[64];
            ssize_t n = read(wake_pipe[0], sigs, sizeof sigs);
            for (ssize_t i = 0; i < n; ++i) {
                if (sigs[i] == SIGCHLD) {
                    int st;
                    if (waitpid(server, &st, WNOHANG) == server)
                        status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
                } else {
                    kill(server, sigs[i]);
                }
            }
        }
        if (status < 0 && (fds[1].revents & POLLIN))
            serve_signal(listen_fd, server);
    }

    close(listen_fd);
    cleanup_files();
    say("server stopped with status %d", status);
    return status;
}
