/*
 * Decides whether the D-Bus session bus answers within a time limit, using a small client of its
 * own rather than a D-Bus library. Bus_Addresses reads the candidate addresses from the
 * environment. Probe connects to one address through TProbe_Socket, authenticates, and then sends
 * Hello and a Ping built by Method_Call, matching the replies with Reply_Serial.
 * Session_Bus_Answers runs the probes on a separate thread and pumps a local event loop until that
 * thread reports back through TProbe_State or a guard timer fires. All socket steps share one
 * deadline, so the probes over all addresses end by it.
 */
#include "SessionBus.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One address of the bus: a local socket (by path or abstract name) or TCP.
struct TBus_Address {
    // Socket path, or for an abstract socket its name without the leading NUL byte.
    QByteArray Path;  // local socket
    bool Abstract = false;
    // Connect treats the address as TCP whenever Host or Port is non-null, whatever the entry's
    // kind.
    QByteArray Host;  // TCP
    QByteArray Port;
};

// "unix:path=/run/user/0/bus;tcp:host=127.0.0.1,port=4711", or the bus socket
// of the user's runtime folder when no address is set. Kinds this program
// does not reach are left out.
std::vector<TBus_Address> Bus_Addresses()
{
    std::vector<TBus_Address> list;
    QByteArray text = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Without an address, the bus socket in the runtime folder is tried.
    if (text.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        text = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
    // Addresses are separated by ';' and kept in order; each one is kind:key=value,... with
    // percent-encoded values.
    for (const QByteArray &entry : text.split(';')) {
        const qsizetype colon = entry.indexOf(':');
        // An entry with nothing before its ':' is skipped.
        if (colon <= 0)
            continue;
        const QByteArray kind = entry.left(colon);
        TBus_Address a;
        bool runtime = false;
        for (const QByteArray &pair : entry.mid(colon + 1).split(',')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq <= 0)
                continue;
            const QByteArray key = pair.left(eq), value = QByteArray::fromPercentEncoding(pair.mid(eq + 1));
            if (key == "path")
                a.Path = value;
            else if (key == "abstract")
                a.Path = value, a.Abstract = true;
            else if (key == "runtime" && value == "yes")
                runtime = true;
            else if (key == "host")
                a.Host = value;
            else if (key == "port")
                a.Port = value;
        }
        // unix:runtime=yes with no path stands for the bus socket in XDG_RUNTIME_DIR.
        if (kind == "unix" && runtime && a.Path.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            a.Path = qgetenv("XDG_RUNTIME_DIR") + "/bus";
        // Only unix entries with a path and tcp entries with a port are kept; any other kind is
        // dropped.
        if ((kind == "unix" && !a.Path.isEmpty()) || (kind == "tcp" && !a.Port.isEmpty()))
            list.push_back(a);
    }
    return list;
}

// ---------------------------------------------------------------------------
// The few messages of the bus protocol the question needs (little-endian).

void Pad(QByteArray &b, int n)
{
    // Appends zero bytes until the size is a multiple of n.
    while (b.size() % n)
        b.append('\0');
}

// Little-endian, which matches the 'l' flag in Method_Call's header.
void Append_U32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

// Builds a whole method call to the bus daemon with no body: the 16-byte fixed header, the header
// field array, then padding to 8 bytes.
QByteArray Method_Call(quint32 serial, const char *interface, const char *member)
{
    // Header fields: path, interface, member, destination. The fields start
    // at offset 16 of the message, so aligning within them aligns in it.
    QByteArray fields;
    // Each field is aligned to 8 bytes and holds a code byte, a one-type signature (length 1, the
    // type, then NUL), and then the string's length, bytes and NUL. For example, the path field
    // takes 4+4+21+1 = 30 bytes, so the next field starts at 32.
    const auto field = [&fields](char code, char type, const QByteArray &value) {
        Pad(fields, 8);
        fields.append(code);
        fields.append('\1');
        fields.append(type);
        fields.append('\0');
        Append_U32(fields, quint32(value.size()));
        fields.append(value);
        fields.append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(2, 's', interface);
    field(3, 's', member);
    field(6, 's', "org.freedesktop.DBus");
    QByteArray m("l\1\0\1", 4); // little-endian, method call, no flags, version 1
    Append_U32(m, 0);           // no body
    Append_U32(m, serial);
    // The array length counts the fields without the final padding, which Pad(m, 8) adds
    // afterwards.
    Append_U32(m, quint32(fields.size()));
    m.append(fields);
    Pad(m, 8);
    return m;
}

// Reads four bytes starting at 'at' in either byte order; the first byte of each message tells
// which order it uses.
quint32 Read_U32(const QByteArray &b, qsizetype at, bool big)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 byte = quint8(b[at + (big ? i : 3 - i)]);
        v = (v << 8) | byte;
    }
    return v;
}

// The serial a reply or error answers; 0 for any other message.
quint32 Reply_Serial(const QByteArray &m)
{
    // 'B' marks a big-endian message; any other first byte is read as little-endian.
    const bool big = m[0] == 'B';
    const int type = quint8(m[1]);
    // Types 2 and 3 are the method return and the error, which are the only types carrying a reply
    // serial.
    if (type != 2 && type != 3)
        return 0;
    // The header fields end at 16 plus the array length stored at offset 12.
    const qsizetype end = 16 + qsizetype(Read_U32(m, 12, big));
    qsizetype at = 16;
    while (at < end) {
        // Each field starts on an 8-byte boundary of the message.
        at = (at + 7) & ~qsizetype(7);
        if (at + 3 > end)
            return 0;
        const int code = quint8(m[at]);
        const int sigLength = quint8(m[at + 1]);
        // Only variants holding a single type are walked; anything else ends the search with 0.
        if (sigLength != 1)
            return 0;
        const char type = m[at + 2];
        at += 4;
        if (type == 'u') {
            at = (at + 3) & ~qsizetype(3);
            if (at + 4 > end)
                return 0;
            // Field code 5 holds the reply serial.
            if (code == 5)
                return Read_U32(m, at, big);
            at += 4;
        } else if (type == 's' || type == 'o') {
            at = (at + 3) & ~qsizetype(3);
            if (at + 4 > end)
                return 0;
            // A string or object path is a length, its bytes and a NUL.
            at += 4 + qsizetype(Read_U32(m, at, big)) + 1;
        } else if (type == 'g') {
            // A signature is one length byte, its bytes and a NUL.
            at += 1 + quint8(m[at]) + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One socket, every step bounded by the deadline.

class TProbe_Socket {
public:
    explicit TProbe_Socket(Clock::time_point deadline) : deadline_(deadline) {}
    ~TProbe_Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Uses TCP when the address has a host or port, and a local socket otherwise; a path with no
    // room left for the NUL terminator or the abstract marker fails.
    bool Connect(const TBus_Address &a)
    {
        if (!a.Host.isNull() || !a.Port.isNull()) {
            // Only a numeric host or localhost: a name lookup could not be
            // bounded.
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
            const QByteArray host = a.Host.isEmpty() || a.Host == "localhost" ? QByteArray("127.0.0.1") : a.Host;
            addrinfo *found = nullptr;
            if (::getaddrinfo(host.constData(), a.Port.constData(), &hints, &found) != 0 || !found)
                return false;
            const bool ok = Connect_To(found->ai_family, found->ai_addr, found->ai_addrlen);
            ::freeaddrinfo(found);
            return ok;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const qsizetype room = qsizetype(sizeof addr.sun_path) - 1;
        if (a.Path.size() > room)
            return false;
        socklen_t length;
        if (a.Abstract) {
            // An abstract name follows a leading NUL byte, and the length covers exactly the name,
            // because trailing zeros would become part of it.
            std::memcpy(addr.sun_path + 1, a.Path.constData(), size_t(a.Path.size()));
            length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(a.Path.size()));
        } else {
            std::memcpy(addr.sun_path, a.Path.constData(), size_t(a.Path.size()));
            // For a path, the zeroed rest of the structure terminates it, so the whole size is
            // passed.
            length = socklen_t(sizeof addr);
        }
        return Connect_To(AF_UNIX, reinterpret_cast<sockaddr *>(&addr), length);
    }

    // Writes all bytes, waiting for room before each send; MSG_NOSIGNAL turns a closed peer into
    // an error instead of a SIGPIPE.
    bool Send(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (!Wait(POLLOUT))
                return false;
            const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                sent += n;
        }
        return true;
    }

    // At least n bytes in the buffer.
    bool Fill(qsizetype n)
    {
        // Reads in chunks until the buffer holds n bytes; surplus bytes stay in the buffer for the
        // next Line or Message. A connection closed by the peer (recv returning 0) fails.
        while (buffer_.size() < n) {
            if (!Wait(POLLIN))
                return false;
            char chunk[4096];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            if (got > 0)
                buffer_.append(chunk, got);
        }
        return true;
    }

    // A line of the greeting, without its CR LF.
    bool Line(QByteArray &line)
    {
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n");
            if (end >= 0) {
                line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                return true;
            }
            // A line longer than 4096 bytes with no CR LF is refused; otherwise at least one more
            // byte is read and the search repeats.
            if (buffer_.size() > 4096 || !Fill(buffer_.size() + 1))
                return false;
        }
    }

    // Takes one whole message off the buffer. The fixed header gives the body length at offset 4
    // and the field array length at offset 12; the fields are padded to 8 bytes and the body
    // follows them.
    bool Message(QByteArray &m)
    {
        if (!Fill(16))
            return false;
        const bool big = buffer_[0] == 'B';
        const quint64 fields = Read_U32(buffer_, 12, big), body = Read_U32(buffer_, 4, big);
        // Fields and body together must stay within 1 MiB, so Fill is never asked to read without
        // bound.
        if (fields + body > (1u << 20))
            return false;
        // For example, with fields 61 and body 4, 16+61 = 77 rounds up to 80, and adding the body
        // gives 84.
        const qsizetype size = ((16 + qsizetype(fields) + 7) & ~qsizetype(7)) + qsizetype(body);
        if (!Fill(size))
            return false;
        m = buffer_.left(size);
        buffer_.remove(0, size);
        return true;
    }

private:
    // The socket is non-blocking so that connect can be bounded: EINPROGRESS means waiting until
    // the socket is writable, and SO_ERROR then says whether the connection was made.
    bool Connect_To(int family, const sockaddr *addr, socklen_t length)
    {
        fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return false;
        if (::connect(fd_, addr, length) == 0)
            return true;
        if (errno != EINPROGRESS)
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        return Wait(POLLOUT) && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }

    bool Wait(short events)
    {
        for (;;) {
            // The remaining time is recomputed after each interrupted poll, so the total wait
            // never passes the deadline.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{fd_, events, 0};
            const int n = ::poll(&p, 1, int(left));
            // Only the events asked for count as ready; an error or hangup alone is a failure.
            if (n > 0)
                return (p.revents & events) != 0;
            if (n == 0 || errno != EINTR)
                return false;
        }
    }

    Clock::time_point deadline_;
    int fd_ = -1;
    QByteArray buffer_;
};

// Answers means the bus replied or refused. Silent means it was reached but did not finish by the
// deadline. Unreachable means no connection was made before the deadline, so the next address is
// tried.
enum class TProbe_Result { Answers, Silent, Unreachable };

// Greets the bus as every client does (authentication, then Hello), then
// pings its daemon; the bus answers when Hello and then the ping are
// answered, as the keychain library's connection waits for Hello before it
// asks anything. A bus that refuses the greeting answers too: the keychain
// library greets it in its own ways, and hears its refusal at once.
TProbe_Result Probe(const TBus_Address &a, Clock::time_point deadline)
{
    TProbe_Socket s(deadline);
    if (!s.Connect(a))
        return Clock::now() >= deadline ? TProbe_Result::Silent : TProbe_Result::Unreachable;
    // AUTH EXTERNAL takes the user id as decimal digits written in hex; for example, uid 1000 is
    // sent as 31303030.
    const QByteArray uid = QByteArray::number(qulonglong(::getuid())).toHex();
    // The NUL byte goes first on the connection, before the AUTH command, as the protocol
    // requires.
    if (!s.Send(QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n"))
        return TProbe_Result::Silent;
    QByteArray line;
    if (!s.Line(line))
        return TProbe_Result::Silent;
    // Any reply other than OK, such as REJECTED, is a refusal, and a refusal counts as an answer.
    if (!line.startsWith("OK "))
        return TProbe_Result::Answers;
    constexpr quint32 hello = 1, ping = 2;
    // Reads messages until one replies to the given serial; other messages, such as the
    // NameAcquired signal after Hello, are passed over.
    const auto answered = [&s](quint32 serial) {
        for (QByteArray m; s.Message(m);)
            if (Reply_Serial(m) == serial)
                return true;
        return false;
    };
    // BEGIN ends authentication and Hello follows it in the same send; the Ping goes out only
    // after Hello has been answered.
    if (!s.Send("BEGIN\r\n" + Method_Call(hello, "org.freedesktop.DBus", "Hello")) || !answered(hello) ||
        !s.Send(Method_Call(ping, "org.freedesktop.DBus.Peer", "Ping")) || !answered(ping))
        return TProbe_Result::Silent;
    return TProbe_Result::Answers;
}

// Shared by the asker thread and the caller through a shared_ptr; Result is written before Done is
// set.
struct TProbe_State {
    std::atomic<bool> Done{false};
    TProbe_Result Result = TProbe_Result::Unreachable;
};

} // namespace

bool Session_Bus_Answers(int limitMs, QString &why)
{
    const std::vector<TBus_Address> addresses = Bus_Addresses();
    if (addresses.empty()) {
        why = QStringLiteral("no desktop session bus is known to this program");
        return false;
    }
    // The question is asked on a thread of its own, bounded by the limit in
    // every step, so this thread goes on handling its messages.
    auto state = std::make_shared<TProbe_State>();
    QEventLoop loop;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    // Addresses are tried in order until one is reached. The loop is reached only through a queued
    // quit, and it stays alive until the join below.
    std::thread asker([state, addresses, deadline, &loop] {
        TProbe_Result result = TProbe_Result::Unreachable;
        for (const TBus_Address &a : addresses) {
            result = Probe(a, deadline);
            if (result != TProbe_Result::Unreachable)
                break;
        }
        state->Result = result;
        state->Done = true;
        // The caller checks Done before each exec, so a quit that arrives before the loop runs
        // does not leave the caller waiting.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The asker ends by the deadline; the guard only covers a clock gone
    // astray.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The guard fires one second after the limit.
    guard.start(limitMs + 1000);
    // exec returns on either the thread's quit or the guard; the loop is entered again only while
    // neither has happened.
    while (!state->Done && guard.isActive())
        loop.exec();
    // join waits for the asker, whose socket steps all end by the deadline.
    asker.join();
    switch (state->Result) {
    case TProbe_Result::Answers:
        return true;
    case TProbe_Result::Silent:
        why = QStringLiteral("the desktop's session bus does not answer");
        break;
    case TProbe_Result::Unreachable:
        why = QStringLiteral("the desktop's session bus cannot be reached");
        break;
    }
    return false;
}
