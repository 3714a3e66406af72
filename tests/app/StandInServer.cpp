/*
 * Runs a loopback TCP listener on a background thread that speaks the PostgreSQL front-end
 * protocol only as far as collecting a clear-text password. serve() takes one connection at a time
 * and hands it to answer(). answer() declines encryption requests, reads the start-up packet, asks
 * for a password and appends the reply's body to m_passwords under m_mutex; passwords() returns a
 * copy under the same lock. The constructor starts the thread only once the socket listens. The
 * destructor sets m_stop, which serve() notices after at most one 100 ms poll, then joins the
 * thread and closes the socket.
 */
#include "StandInServer.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSslRequest = 80877103;
constexpr uint32_t kGssRequest = 80877104;

// Reads exactly size bytes, waiting at most two seconds for each part.
bool readAll(int fd, char *buffer, size_t size)
{
    // Returns false when no data arrives within two seconds, on a read error, or when the peer
    // closes (read returns 0). Partial reads advance the buffer until size bytes are in.
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return false;
        const ssize_t n = ::read(fd, buffer, size);
        if (n <= 0)
            return false;
        buffer += n;
        size -= size_t(n);
    }
    return true;
}

// Reads a four-byte integer sent in network byte order.
bool readInt(int fd, uint32_t &value)
{
    char bytes[4];
    if (!readAll(fd, bytes, 4))
        return false;
    std::memcpy(&value, bytes, 4);
    value = ntohl(value);
    return true;
}

} // namespace

StandInServer::StandInServer(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // As any server would: the connections the stopped server just closed
    // (TIME_WAIT) do not keep it from the port.
    const int reuse = 1;
    if (m_fd >= 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // On any failure the descriptor is closed and m_fd set to -1, so listening() is false and no
    // thread is started.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_fd, 16) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

StandInServer::~StandInServer()
{
    // serve() checks the flag between polls. A client being answered can still delay the join by
    // up to two seconds for each pending read.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArrayList StandInServer::passwords() const
{
    std::lock_guard lock(m_mutex);
    return m_passwords;
}

void StandInServer::serve()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The 100 ms timeout lets the loop see m_stop even when no client connects.
        if (::poll(&p, 1, 100) != 1)
            continue;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // One client at a time; further connections wait in the listen backlog of 16.
        answer(client);
        ::close(client);
    }
}

void StandInServer::answer(int client)
{
    // The start-up packet, after any request for encryption, which is declined.
    for (;;) {
        uint32_t length = 0;
        uint32_t code = 0;
        // The length counts itself and the code, so it is at least 8; e.g. a length of 8 leaves no
        // further bytes. Lengths over 10000 end the connection.
        if (!readInt(client, length) || length < 8 || length > 10000 || !readInt(client, code))
            return;
        QByteArray rest(int(length - 8), '\0');
        if (!readAll(client, rest.data(), size_t(rest.size())))
            return;
        // Any other code is the start-up packet itself, which ends the loop.
        if (code != kSslRequest && code != kGssRequest)
            break;
        // The 'N' declines encryption; the client then sends its start-up packet on the same
        // connection.
        if (::write(client, "N", 1) != 1)
            return;
    }
    // AuthenticationCleartextPassword.
    const unsigned char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
    // ask is the type byte 'R', then a length of 8 that covers itself and the four-byte code 3.
    if (::write(client, ask, sizeof ask) != ssize_t(sizeof ask))
        return;
    char type = 0;
    uint32_t length = 0;
    if (!readAll(client, &type, 1) || !readInt(client, length) || length < 4 || length > 10000)
        return;
    // The length counts itself, so the body is length minus 4. Only a message of type 'p' is
    // stored.
    QByteArray body(int(length - 4), '\0');
    if (!readAll(client, body.data(), size_t(body.size())) || type != 'p')
        return;
    std::lock_guard lock(m_mutex);
    m_passwords << body;
}
