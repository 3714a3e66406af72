/* Server control library: starts, pings, signals and checks the local
 * database server. Plain C, no state between calls. */
#ifndef TESSALY_DBHOST_H
#define TESSALY_DBHOST_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define DBHOST_API __attribute__((visibility("default")))
#else
#define DBHOST_API
#endif

/* Starts <bin_dir>/<exe_name> -Z -D <data_dir> [-p <port>]; returns its
 * process id, or 0 on any failure. exe_name and port may be NULL or empty. */
DBHOST_API int Startup(const char *bin_dir, const char *data_dir, const char *exe_name, const char *port);

/* Sends a signal (a name such as "SIGTERM" or a number 0..31) to the server
 * with process id pid over its signal socket; 0 when confirmed, -1 with errno
 * set (1 access denied, 3 no such server, 22 bad argument) otherwise. */
DBHOST_API int Shutdown(int pid, const char *signal);

/* 0 when a connection with the libpq connection string succeeds, else -1
 * with errno telling why: 3 no server answers, 1 a server answers but
 * refuses this login (password, user or database), 11 a server answers but
 * takes no connections yet (starting or stopping), 22 unusable string. */
DBHOST_API int Ping(const char *conninfo);

/* 0 when pid is the running server of data_dir, else -1 (errno set). */
DBHOST_API int Check(int pid, const char *data_dir, const char *exe_name);

#ifdef __cplusplus
}
#endif

#endif
