/* Server control library: starts the local database server launcher, pings a
 * server, signals a running launcher over its socket and checks that a pid is
 * the launcher of a data folder. No state between calls; every buffer is the
 * caller's stack or freed before returning. */
#define _GNU_SOURCE
#include "dbhost.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define DEFAULT_EXE "halvard.exe"
#define MAX_EXE_NAME 63
#define SIGNAL_TIMEOUT_MS 1000

static int is_folder(const char *path)
{
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static const char *exe_or_default(const char *exe_name)
{
    return (exe_name && *exe_name) ? exe_name : DEFAULT_EXE;
}

/* ---- Startup ----------------------------------------------------------- */

static int write_all(int fd, const void *buf, size_t len)
{
    const char *p = buf;
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        p += n;
        len -= (size_t)n;
    }
    return 0;
}

/* Reads up to len bytes, stopping early only at end of file. */
static size_t read_full(int fd, void *buf, size_t len)
{
    char *p = buf;
    size_t got = 0;
    while (got < len) {
        ssize_t n = read(fd, p + got, len - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return got;
}

/* Runs in the grandchild between fork and exec: only async-signal-safe
 * calls. Reports its pid, then errno if exec fails, through report_fd. */
static void exec_server(const char *path, char *const argv[], int report_fd, long max_fd)
{
    /* Keep the report pipe clear of 0..2 before those are redirected. */
    int fd = fcntl(report_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        _exit(127);
    report_fd = fd;

    pid_t self = getpid();
    if (write_all(report_fd, &self, sizeof self) != 0)
        _exit(127);

    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0)
        goto fail;
    for (int i = 0; i < 3; ++i)
        if (null_fd != i && dup2(null_fd, i) < 0)
            goto fail;

    /* The server must not hold on to the caller's files, sockets or
     * database connections: close everything above 2 except the report
     * pipe, which closes itself on exec. */
    if (report_fd > 3 && close_range(3, (unsigned)report_fd - 1, 0) != 0)
        for (long i = 3; i < report_fd; ++i)
            close((int)i);
    if (close_range((unsigned)report_fd + 1, ~0U, 0) != 0)
        for (long i = report_fd + 1; i < max_fd; ++i)
            close((int)i);

    /* Signal dispositions set to "ignore" and the blocked mask survive exec;
     * the server starts from a clean state instead. */
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, NULL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);

    execv(path, argv);
fail:;
    int err = errno ? errno : EINVAL;
    write_all(report_fd, &err, sizeof err);
    _exit(127);
}

int Startup(const char *bin_dir, const char *data_dir, const char *exe_name, const char *port)
{
    if (!is_folder(bin_dir) || !is_folder(data_dir))
        return 0;
    const char *exe = exe_or_default(exe_name);
    if (strlen(exe) > MAX_EXE_NAME)
        return 0;

    size_t path_len = strlen(bin_dir) + 1 + strlen(exe) + 1;
    char *path = malloc(path_len);
    if (!path)
        return 0;
    snprintf(path, path_len, "%s/%s", bin_dir, exe);

    /* No shell: the arguments reach the program exactly as given. */
    char *argv[7];
    int argc = 0;
    argv[argc++] = path;
    argv[argc++] = (char *)"-Z";
    argv[argc++] = (char *)"-D";
    argv[argc++] = (char *)data_dir;
    if (port && *port) {
        argv[argc++] = (char *)"-p";
        argv[argc++] = (char *)port;
    }
    argv[argc] = NULL;

    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd <= 0 || max_fd > 65536)
        max_fd = 65536;

    int result = 0;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        free(path);
        return 0;
    }

    /* Double fork: the launcher is reparented at once, so the caller never
     * holds a zombie and need not wait for it. */
    pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        setsid();
        pid_t server = fork();
        if (server == 0)
            exec_server(path, argv, report[1], max_fd);
        _exit(server > 0 ? 0 : 1);
    }
    close(report[1]);

    if (middle > 0) {
        int status;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        /* The pipe reaches end of file once exec succeeded (close-on-exec)
         * or the grandchild died; an errno after the pid means exec failed. */
        pid_t server = 0;
        int exec_errno;
        if (read_full(report[0], &server, sizeof server) == sizeof server
            && read_full(report[0], &exec_errno, sizeof exec_errno) == 0)
            result = (int)server;
    }
    close(report[0]);
    free(path);
    return result;
}

/* ---- Shutdown ---------------------------------------------------------- */

static const char *const signal_names[] = {
    NULL,      "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",    "SIGTRAP",   "SIGIOT",
    "SIGBUS",  "SIGFPE",  "SIGKILL",   "SIGUSR1", "SIGSEGV",   "SIGUSR2",   "SIGPIPE",
    "SIGALRM", "SIGTERM", "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP",   "SIGTSTP",
    "SIGBREAK", "SIGABRT", "SIGTTIN",  "SIGTTOU", "SIGURG",    "SIGXCPU",   "SIGXFSZ",
    "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",
};

/* Table name (exact, case-sensitive) or a leading decimal number; text that
 * does not start with a number is 0, as the callers' protocol defines. */
static long signal_number(const char *signal)
{
    for (size_t i = 1; i < sizeof signal_names / sizeof signal_names[0]; ++i)
        if (strcmp(signal, signal_names[i]) == 0)
            return (long)i;
    errno = 0;
    long n = strtol(signal, NULL, 10);
    return errno == ERANGE ? LONG_MAX : n;
}

static long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Waits for events on fd until the deadline; 1 ready, 0 timed out, -1 error. */
static int wait_fd(int fd, short events, long long deadline)
{
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = { .fd = fd, .events = events, .revents = 0 };
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        return 1;
    }
}

static int connect_errno(int err)
{
    switch (err) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTDIR:
        return ESRCH;
    case EACCES:
    case EPERM:
        return EPERM;
    default:
        return EINVAL;
    }
}

int Shutdown(int pid, const char *signal)
{
    if (!signal || pid <= 0) {
        errno = EINVAL;
        return -1;
    }
    long number = signal_number(signal);
    if (number < 0 || number > 31) {
        errno = EINVAL;
        return -1;
    }

    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    /* The launcher's socket lives in its working folder, inside the
     * installation; only its own user and root may follow this link. */
    snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/%d/cwd/syssignal_%d", pid, pid);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        errno = EINVAL;
        return -1;
    }

    long long deadline = now_ms() + SIGNAL_TIMEOUT_MS;
    int err = 0;
    /* A Unix socket connects at once or, with a full backlog, says EAGAIN;
     * keep trying until the time-out, which counts as no answer. */
    while (connect(fd, (struct sockaddr *)&addr, sizeof addr) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            err = connect_errno(errno);
            break;
        }
        if (now_ms() >= deadline) {
            err = ESRCH;
            break;
        }
        struct timespec pause = { 0, 10 * 1000 * 1000 };
        nanosleep(&pause, NULL);
    }

    /* Whoever listens there must be the launcher itself, not a process that
     * took the name in its folder. */
    if (!err) {
        struct ucred peer;
        socklen_t len = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.pid != pid)
            err = ESRCH;
    }

    unsigned char byte = (unsigned char)number;
    unsigned char reply = 0;
    if (!err) {
        int r = wait_fd(fd, POLLOUT, deadline);
        if (r < 0)
            err = EINVAL;
        else if (r == 0)
            err = ESRCH;
        else {
            ssize_t n;
            while ((n = send(fd, &byte, 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
            }
            if (n != 1)
                err = (errno == EPIPE || errno == ECONNRESET) ? ESRCH : EINVAL;
        }
    }
    if (!err) {
        /* A launcher that closes without answering, or answers late, did
         * not confirm the signal: no such server. */
        int r = wait_fd(fd, POLLIN, deadline);
        if (r < 0)
            err = EINVAL;
        else if (r == 0)
            err = ESRCH;
        else {
            ssize_t n;
            while ((n = recv(fd, &reply, 1, 0)) < 0 && errno == EINTR) {
            }
            if (n != 1 || reply != byte)
                err = ESRCH;
        }
    }
    close(fd);
    if (err) {
        errno = err;
        return -1;
    }
    return 0;
}

/* ---- Ping -------------------------------------------------------------- */

int Ping(const char *conninfo)
{
    if (!conninfo) {
        errno = EINVAL;
        return -1;
    }

    /* An unreachable host must not hang the caller for the system's TCP
     * time-out; a caller's own connect_timeout wins. */
    const char *extra = "";
    if (!strstr(conninfo, "connect_timeout")) {
        int uri = strncmp(conninfo, "postgresql://", 13) == 0 || strncmp(conninfo, "postgres://", 11) == 0;
        extra = !uri ? " connect_timeout=5" : strchr(conninfo, '?') ? "&connect_timeout=5" : "?connect_timeout=5";
    }
    size_t len = strlen(conninfo) + strlen(extra) + 1;
    char *full = malloc(len);
    if (!full) {
        errno = EINVAL;
        return -1;
    }
    snprintf(full, len, "%s%s", conninfo, extra);

    PGconn *conn = PQconnectdb(full);
    int ok = conn && PQstatus(conn) == CONNECTION_OK;
    PQfinish(conn);
    /* Why not: a second, login-free probe tells a server that refuses this
     * login from one still starting and from none at all. */
    int why = 0;
    if (!ok) {
        switch (PQping(full)) {
        case PQPING_OK: why = EPERM; break;
        case PQPING_REJECT: why = EAGAIN; break;
        case PQPING_NO_RESPONSE: why = ESRCH; break;
        default: why = EINVAL; break;
        }
    }
    free(full);
    if (ok)
        return 0;
    errno = why;
    return -1;
}

/* ---- Check ------------------------------------------------------------- */

/* Whether the executable of a running process pid has a file name ending in
 * exe_name, compared without regard to case. */
static int process_matches(int pid, const char *exe_name)
{
    char link[64];
    char target[PATH_MAX + 1];
    snprintf(link, sizeof link, "/proc/%d/exe", pid);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';

    /* A replaced or removed executable still names the same program. */
    static const char deleted[] = " (deleted)";
    size_t dlen = sizeof deleted - 1;
    if ((size_t)n > dlen && strcmp(target + n - dlen, deleted) == 0)
        target[n - dlen] = '\0';

    const char *slash = strrchr(target, '/');
    const char *name = slash ? slash + 1 : target;
    size_t name_len = strlen(name);
    size_t exe_len = strlen(exe_name);
    return name_len >= exe_len && strcasecmp(name + name_len - exe_len, exe_name) == 0;
}

/* The pid the launcher wrote into data_dir/halvard.pid, or 0. */
static long long recorded_pid(const char *data_dir)
{
    size_t len = strlen(data_dir) + sizeof "/halvard.pid";
    char *path = malloc(len);
    if (!path)
        return 0;
    snprintf(path, len, "%s/halvard.pid", data_dir);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    free(path);
    if (fd < 0)
        return 0;
    char text[1024];
    size_t got = read_full(fd, text, sizeof text - 1);
    close(fd);
    text[got] = '\0';

    const char *p = text;
    while (isspace((unsigned char)*p))
        ++p;
    /* A negative id counts by its absolute value. */
    if (*p == '-' || *p == '+')
        ++p;
    long long value = 0;
    while (isdigit((unsigned char)*p) && value <= INT_MAX)
        value = value * 10 + (*p++ - '0');
    return value;
}

int Check(int pid, const char *data_dir, const char *exe_name)
{
    if (pid <= 0 || !is_folder(data_dir)) {
        errno = EINVAL;
        return -1;
    }
    const char *exe = exe_or_default(exe_name);
    if (strlen(exe) > MAX_EXE_NAME) {
        errno = EINVAL;
        return -1;
    }

    if (!process_matches(pid, exe)) {
        errno = ESRCH;
        return -1;
    }
    long long recorded = recorded_pid(data_dir);
    errno = ESRCH;
    return recorded == pid ? 0 : -1;
}
