/*
 * Wraps Linux's IPv4 socket calls so that their failures come out as status codes numbered after
 * Winsock. A failing call leaves its number in errno; failure() turns that into a Winsock number
 * through kKnownErrors, logs it and has OS_socketErrorFromWSA make the status. A socket is opened,
 * given its options and then bound. Connecting or joining a group stores the remote address and
 * port, which datagram sends and leaving the group read later. Both receive calls share one
 * helper, and the one that reports arrival times first turns on the kernel's stamps.
 */
#include "general/os/OS_Socket.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr int kFirstWSAError = 10000;
constexpr int kLastWSAError = 11499;
constexpr int kWSAHostNotFound = 11001;
constexpr int kWSATryAgain = 11002;

struct KnownError {
    int number; ///< errno
    int wsa;
    OS_Status status = kSocketErrorBase; ///< the base means that it has no code of its own
};

// Searched both ways: from errno to the Winsock number, and from that number to the status. A
// number may stand in two rows, as 10054 does for ECONNRESET and EPIPE; the search stops at the
// first, so such rows need the same status.
constexpr KnownError kKnownErrors[] = {
    {EWOULDBLOCK, 10035, kSocketWouldBlock},
    {EINPROGRESS, 10035, kSocketWouldBlock},
    {EMSGSIZE, 10040, kSocketMessageTooLong},
    {EALREADY, 10037, kSocketInProgress},
    {EADDRINUSE, 10048, kAddressInUse},
    {ENETDOWN, 10050, kNetworkDown},
    {ENETUNREACH, 10051, kNetworkUnreachable},
    {ENETRESET, 10052, kNetworkReset},
    {ECONNRESET, 10054, kConnectionReset},
    {EPIPE, 10054, kConnectionReset},
    {ENOTCONN, 10057, kNotConnected},
    {ETIMEDOUT, 10060, kConnectionTimedOut},
    {ECONNREFUSED, 10061, kConnectionRefused},
    {ENOBUFS, 10055, kSocketNoBufferSpace},
    {ENOMEM, 10055, kSocketNoBufferSpace},
    {EADDRNOTAVAIL, 10049, kAddressNotValid},
    {EINTR, 10004},
    {EBADF, 10009},
    {EACCES, 10013},
    {EPERM, 10013},
    {EINVAL, 10022},
    {EMFILE, 10024},
    {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039},
    {ENOPROTOOPT, 10042},
    {EAFNOSUPPORT, 10047},
    {ECONNABORTED, 10053},
    {EISCONN, 10056},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

/// A number without a Winsock name stays as it is, and so maps to kSocketInternalError.
int toWSA(int number)
{
    const auto* known = std::ranges::find(kKnownErrors, number, &KnownError::number);
    return known == std::end(kKnownErrors) ? number : known->wsa;
}

/// Logs the failure that errno holds and gives its status.
OS_Status failure(const char* message, const char* category = nullptr)
{
    // errno is read before the logging, which could overwrite it.
    const int error = toWSA(errno);
    OS_LOG_WARNING(category, "%s: %d", message, error);
    // OS_socketErrorFromWSA makes kOk of 0, which a failure must not return.
    return error == 0 ? kSocketInternalError : OS_socketErrorFromWSA(error);
}

// Repeats a call that a signal cut short. The call must report failure as a negative result with
// errno set, and must be repeatable from the start.
template <typename Call>
auto uninterrupted(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

// The size comes from the deduced type, so the value must have the exact type that the kernel
// expects: the literals 1 and 0 pass as int, a membership as ip_mreq.
template <typename Value>
OS_Status setOption(OS_Socket& socket, int level, int option, const Value& value, const char* complaint)
{
    return setsockopt(socket.m_fd, level, option, &value, sizeof value) == 0 ? kOk : failure(complaint);
}

/// An IPv4 address and port as the socket calls take it.
struct Endpoint {
    Endpoint() = default;
    Endpoint(uint32_t networkAddress, uint16_t port) : value{AF_INET, htons(port), {networkAddress}} {}

    sockaddr* get() { return reinterpret_cast<sockaddr*>(&value); }

    sockaddr_in value{};
    socklen_t size = sizeof value;
};

OS_Status getLocalEndpoint(const OS_Socket& socket, Endpoint& local)
{
    return getsockname(socket.m_fd, local.get(), &local.size) == 0 ? kOk : failure("getsockname() failed");
}

// The group is whatever m_remoteAddress holds, so that must be set before joining and be unchanged
// when leaving. INADDR_ANY leaves the choice of interface to the kernel.
ip_mreq membership(const OS_Socket& socket)
{
    return {{socket.m_remoteAddress}, {htonl(INADDR_ANY)}};
}

} // namespace

OS_Socket& OS_Socket::operator=(OS_Socket&& other) noexcept
{
    // A move onto itself would otherwise close the descriptor that it is meant to keep.
    if (this != &other) {
        OS_socketClose(*this);
        m_fd = std::exchange(other.m_fd, OS_INVALID_SOCKET);
        m_kind = other.m_kind;
        m_remoteAddress = other.m_remoteAddress;
        m_remotePort = other.m_remotePort;
        m_stampsArrivals = std::exchange(other.m_stampsArrivals, false);
    }
    return *this;
}

OS_Socket::~OS_Socket()
{
    OS_socketClose(*this);
}

OS_Status OS_socketCreate(OS_SocketKind kind, uint32_t address, uint16_t port, OS_Socket& socket)
{
    // Built in a local object: when a step fails, its destructor closes the half-made socket and
    // the caller's stays as it was. On success the move closes whatever the caller's held.
    OS_Socket created;
    OS_TRY(OS_socketOpen(created, kind));
    OS_TRY(OS_socketBind(created, address, port));
    socket = std::move(created);
    return kOk;
}

OS_Status OS_socketCreateAnyAddress(OS_SocketKind kind, uint16_t port, OS_Socket& socket)
{
    return OS_socketCreate(kind, INADDR_ANY, port, socket);
}

OS_Status OS_socketCreateReusable(OS_SocketKind kind, uint16_t port, OS_Socket& socket)
{
    OS_Socket created;
    OS_TRY(OS_socketOpen(created, kind));
    // The bind is what SO_REUSEADDR affects, so it has to be set first.
    OS_TRY(setOption(created, SOL_SOCKET, SO_REUSEADDR, 1, "setsockopt() SO_REUSEADDR failed"));
    OS_TRY(OS_socketBind(created, INADDR_ANY, port));
    created.m_remotePort = port;
    socket = std::move(created);
    return kOk;
}

OS_Status OS_socketOpen(OS_Socket& socket, OS_SocketKind kind)
{
    // A socket that is still open fails the assertion and is closed, since the new descriptor
    // would overwrite the old one and leak it.
    if (!OS_ASSERT_TEXT(!socket, "sock->m_fd == OS_INVALID_SOCKET"))
        OS_socketClose(socket);
    const int type = kind == OS_SocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
    socket.m_kind = kind;
    // Passing both flags here leaves no moment in which another thread's fork and exec could
    // inherit the descriptor.
    socket.m_fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return socket ? kOk : failure("socket() failed");
}

OS_Status OS_socketBind(OS_Socket& socket, uint32_t address, uint16_t port)
{
    Endpoint local(htonl(address), port);
    return bind(socket.m_fd, local.get(), local.size) == 0 ? kOk : failure("bind() failed");
}

void OS_socketClose(OS_Socket& socket)
{
    socket.m_stampsArrivals = false;
    // The descriptor is given up before the result is known, so a second close does nothing. A
    // failed close is not repeated: Linux has freed the number by then, and another thread may
    // already have it.
    if (socket && close(std::exchange(socket.m_fd, OS_INVALID_SOCKET)) != 0)
        std::ignore = failure("socket close failed");
}

OS_Status OS_socketConnect(OS_Socket& socket, const std::string& host, uint16_t port)
{
    if (host.empty() || port == 0) {
        OS_LOG_ERROR("OS_Socket", "Try to connect socket to unspecified remote %s !!!",
                     host.empty() ? "Host" : "Port");
        return kInternalError;
    }
    OS_TRY(OS_resolveHostName(host, socket.m_remoteAddress));
    socket.m_remotePort = port;

    // An interrupted connect goes on in the background, just like one in progress.
    Endpoint remote(socket.m_remoteAddress, port);
    if (connect(socket.m_fd, remote.get(), remote.size) == 0 || errno == EINPROGRESS || errno == EINTR)
        return kOk;
    return failure("connect() failed");
}

OS_Status OS_socketGetError(const OS_Socket& socket)
{
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so a second call gives kOk unless a new error has come up.
    // If the query itself fails, its own errno is reported instead.
    if (getsockopt(socket.m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    return OS_socketErrorFromWSA(toWSA(error));
}

OS_Status OS_socketSend(OS_Socket& socket, std::span<const uint8_t> bytes, size_t& sent)
{
    // A multicast socket is not connected, so datagrams always name their destination.
    Endpoint remote(socket.m_remoteAddress, socket.m_remotePort);
    const bool addressed = socket.m_kind == OS_SocketKind::kDatagram;
    // MSG_NOSIGNAL makes a write to a closed stream fail with EPIPE, and so give kConnectionReset,
    // instead of raising SIGPIPE, which ends the process by default.
    const ssize_t result = uninterrupted([&] {
        return sendto(socket.m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                      addressed ? remote.get() : nullptr, addressed ? remote.size : 0);
    });
    // A stream may take only part of the bytes, and a full send buffer takes none yet still gives
    // kOk, so callers must go by this count.
    sent = static_cast<size_t>(std::max<ssize_t>(result, 0));
    return result >= 0 || errno == EWOULDBLOCK ? kOk : failure("send() failed");
}

namespace {

/// Reads what waits, with the kernel's stamp of its arrival when `stamp` is given.
OS_Status receive(OS_Socket& socket, std::span<uint8_t> buffer, size_t& received, timespec* stamp)
{
    // MSG_TRUNC makes a datagram report its whole length; on a stream it would discard the data.
    const bool isStream = socket.m_kind == OS_SocketKind::kStream;
    iovec part{buffer.data(), buffer.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (stamp) {
        message.msg_control = control.data();
        message.msg_controllen = control.size();
    }
    ssize_t result = uninterrupted([&] { return recvmsg(socket.m_fd, &message, isStream ? 0 : MSG_TRUNC); });
    // A 1500-byte datagram read into 1000 bytes returns 1500. That becomes EMSGSIZE and ends as
    // kSocketMessageTooLong with 0 received; the datagram has already left the kernel's queue.
    if (result > static_cast<ssize_t>(buffer.size())) {
        result = -1;
        errno = EMSGSIZE;
    }
    if (stamp && result > 0) {
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_TIMESTAMPNS
                && item->cmsg_len >= CMSG_LEN(sizeof *stamp))
                std::memcpy(stamp, CMSG_DATA(item), sizeof *stamp);
        }
    }

    received = static_cast<size_t>(std::max<ssize_t>(result, 0));
    // On a stream, 0 bytes mean that the peer has finished sending, except for an empty buffer,
    // which gets 0 regardless. A datagram may itself be empty, so there 0 is kOk.
    if (result == 0 && isStream && !buffer.empty()) {
        OS_LOG_WARNING(nullptr, "Socket is now closed");
        return kNotConnected;
    }
    return result >= 0 || errno == EWOULDBLOCK ? kOk : failure("recv() failed", "data.socket");
}

/// When the kernel's stamp of the system's real time was, as OS_getMilliseconds read then.
uint64_t millisecondsAt(const timespec& stamp)
{
    // Further back, the system's time was set in between, rather than the data read so late.
    constexpr auto kLongestAge = std::chrono::minutes(1);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond part may be negative: from 99.9 s to 100.2 s it is 1 s less 700 ms, which
    // gives 300 ms.
    const auto age = std::chrono::seconds(now.tv_sec - stamp.tv_sec)
                     + std::chrono::nanoseconds(now.tv_nsec - stamp.tv_nsec);
    return OS_getMillisecondsAgo(age <= kLongestAge ? age : std::chrono::nanoseconds{});
}

} // namespace

OS_Status OS_socketReceive(OS_Socket& socket, std::span<uint8_t> buffer, size_t& received)
{
    return receive(socket, buffer, received, nullptr);
}

void OS_socketStampArrivals(OS_Socket& socket)
{
    // Asked once per open descriptor: closing clears the flag, so a reopened socket asks again.
    // The flag is set even if the kernel refuses, which spares later reads the system call.
    if (!std::exchange(socket.m_stampsArrivals, true)) {
        // Without the stamps, the time of the call stands for them.
        constexpr int kOn = 1;
        std::ignore = setsockopt(socket.m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &kOn, sizeof kOn);
    }
}

OS_Status OS_socketReceive(OS_Socket& socket, std::span<uint8_t> buffer, size_t& received, uint64_t& arrival)
{
    OS_socketStampArrivals(socket);
    timespec stamp{};
    const OS_Status status = receive(socket, buffer, received, &stamp);
    // Zeros mean that the kernel gave no stamp. The arrival is set whatever the status, so it does
    // not tell whether data came.
    arrival = stamp.tv_sec != 0 || stamp.tv_nsec != 0 ? millisecondsAt(stamp) : OS_getMilliseconds();
    return status;
}

OS_Status OS_socketWait(const OS_Socket& socket, OS_SocketWaitMode mode, float seconds, bool& ready)
{
    constexpr double kLongestWait = 1e9;
    // Zero, negative and NaN all become a poll that returns at once; the cap keeps the conversion
    // to time_t in range.
    const double limit = seconds > 0.0f ? std::min<double>(seconds, kLongestWait) : 0.0;
    const auto whole = static_cast<time_t>(limit);
    // 2.5 s becomes 2 s and 500000000 ns.
    const timespec timeout{whole, static_cast<long>((limit - static_cast<double>(whole)) * 1e9)};

    // A connect that completes or fails makes the socket writable, so kConnect waits for POLLOUT
    // as kWrite does.
    pollfd request{socket.m_fd, static_cast<short>(mode == OS_SocketWaitMode::kRead ? POLLIN : POLLOUT), 0};
    const int result = uninterrupted([&] { return ppoll(&request, 1, &timeout, nullptr); });
    // Errors and hang-ups count as ready too, since poll reports them unasked.
    ready = result > 0;
    return result >= 0 ? kOk : failure("select() failed");
}

OS_Status OS_socketSetReceiveBufferSize(OS_Socket& socket, int bytes)
{
    return setOption(socket, SOL_SOCKET, SO_RCVBUF, bytes, "setsockopt() to set received buffer size failed");
}

OS_Status OS_socketGetReceiveBufferSize(const OS_Socket& socket, int& bytes)
{
    // Linux doubles what it was asked for, to cover its own bookkeeping, and reports the doubled size.
    int doubled = 0;
    socklen_t size = sizeof doubled;
    if (getsockopt(socket.m_fd, SOL_SOCKET, SO_RCVBUF, &doubled, &size) != 0)
        return failure("getsockopt() to get received buffer size failed");
    // A request for 65536 bytes is reported as 131072 and comes back as 65536.
    bytes = doubled / 2;
    return kOk;
}

OS_Status OS_socketGetLocalAddress(const OS_Socket& socket, uint32_t& address)
{
    Endpoint local;
    OS_TRY(getLocalEndpoint(socket, local));
    address = ntohl(local.value.sin_addr.s_addr);
    return kOk;
}

OS_Status OS_socketGetLocalPort(const OS_Socket& socket, uint16_t& port)
{
    Endpoint local;
    OS_TRY(getLocalEndpoint(socket, local));
    port = ntohs(local.value.sin_port);
    return kOk;
}

OS_Status OS_socketJoinMulticastGroup(OS_Socket& socket, const std::string& group, uint16_t port, int ttl)
{
    OS_TRY(OS_resolveHostName(group, socket.m_remoteAddress));
    socket.m_remotePort = port;
    OS_TRY(setOption(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, membership(socket),
                     "setsockopt() IP_ADD_MEMBERSHIP failed"));
    // By default Linux hands a socket bound to any address the datagrams of every group joined on
    // the system.
    OS_TRY(setOption(socket, IPPROTO_IP, IP_MULTICAST_ALL, 0, "setsockopt() IP_MULTICAST_ALL failed"));
    return OS_socketSetMulticastTTL(socket, ttl);
}

OS_Status OS_socketSetMulticastTTL(OS_Socket& socket, int ttl)
{
    return setOption(socket, IPPROTO_IP, IP_MULTICAST_TTL, ttl, "setsockopt() IP_MULTICAST_TTL failed");
}

OS_Status OS_socketLeaveMulticastGroup(OS_Socket& socket)
{
    return setOption(socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, membership(socket),
                     "setsockopt() IP_DROP_MEMBERSHIP failed");
}

OS_Status OS_resolveHostName(const std::string& name, uint32_t& address)
{
    const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    const int result = getaddrinfo(name.c_str(), nullptr, &hints, &first);
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> answers(first, freeaddrinfo);
    if (result != 0) {
        // The log tells a temporary failure, 11002, from the others, 11001, but the caller gets
        // kHostNotFound for both.
        OS_LOG_WARNING(nullptr, "gethostbyname(\"%s\") failed: %d", name.c_str(),
                       result == EAI_AGAIN ? kWSATryAgain : kWSAHostNotFound);
        return kHostNotFound;
    }
    address = reinterpret_cast<const sockaddr_in*>(answers->ai_addr)->sin_addr.s_addr;
    return kOk;
}

bool OS_isMulticastAddress(const std::string& dotted)
{
    in_addr address{};
    return inet_aton(dotted.c_str(), &address) != 0 && IN_MULTICAST(ntohl(address.s_addr));
}

OS_Status OS_socketErrorFromWSA(int error)
{
    if (error == 0)
        return kOk;
    if (error == kWSAHostNotFound)
        return kHostNotFound;
    if (error < kFirstWSAError || error > kLastWSAError)
        return kSocketInternalError;
    const auto* known = std::ranges::find(kKnownErrors, error, &KnownError::wsa);
    if (known != std::end(kKnownErrors) && known->status != kSocketErrorBase)
        return known->status;
    // A number without a status of its own keeps its distance from 10000: 10013 gives
    // kSocketErrorBase + 13.
    return OS_statusAt(kSocketErrorBase, static_cast<uint32_t>(error - kFirstWSAError));
}
