// ListenAddress: getaddrinfo for the address, so that a name and IPv6 work as well as 127.0.0.1.
#include "serve/ListenAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// "127.0.0.1:5025", "[::1]:5025"
std::string socketNameOf(const sockaddr* address)
{
    // The buffer fits the longer IPv6 text, and "?" stays as the name for any family other than
    // IPv4 or IPv6.
    char host[INET6_ADDRSTRLEN] = "?";
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        // The brackets keep the port's colon apart from the colons inside an IPv6 address.
        std::string name = "[";
        name += host;
        return name + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return host;
}

} // namespace

std::optional<ListenAddress> parseListenAddress(std::string_view text)
{
    // The last colon splits off the port, so "[::1]:5025" gives host "[::1]" and port "5025"; a
    // colon at the start would leave the host empty.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.front() == '[') {
        // Under three characters is "[]" or shorter, with no address between the brackets.
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt; // an IPv6 address without its brackets: which colon ends it?
    }
    ListenAddress address{std::string(host), 0};
    // Parsing into a 16-bit port rejects "70000" as out of range, and the end check rejects
    // trailing text such as "5025x".
    const auto [end, status] = std::from_chars(port.data(), port.data() + port.size(), address.port);
    if (port.empty() || status != std::errc() || end != port.data() + port.size())
        return std::nullopt;
    return address;
}

int openListener(const ListenAddress& address, std::string& error)
{
    addrinfo hints{};
    // AF_UNSPEC lets a name resolve to IPv4 or IPv6 addresses alike.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int status = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); status != 0) {
        error = "cannot listen on " + address.host + ": " + ::gai_strerror(status);
        return -1;
    }
    int listener = -1;
    // Each resolved address is tried in turn, and the loop stops at the first one that both binds
    // and listens.
    for (const addrinfo* at = found; at && listener < 0; at = at->ai_next) {
        listener = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (listener < 0)
            continue;
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listener, at->ai_addr, at->ai_addrlen) != 0 || ::listen(listener, SOMAXCONN) != 0) {
            error = "cannot listen on " + socketNameOf(at->ai_addr) + ": " + std::strerror(errno);
            ::close(listener);
            listener = -1;
        }
    }
    ::freeaddrinfo(found);
    // This is -1 when every address failed, with `error` describing the last failure.
    return listener;
}

int acceptClient(int listener, std::string& name)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    // A listener's non-blocking flag is not passed to the accepted socket, so accept4 sets the
    // flags again.
    const int socket = ::accept4(listener, any, &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0)
        name = socketNameOf(any);
    return socket;
}

std::string socketName(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    // For a listener opened on port 0, this shows the port the system chose.
    if (::getsockname(socket, any, &length) != 0)
        return "?";
    return socketNameOf(any);
}
