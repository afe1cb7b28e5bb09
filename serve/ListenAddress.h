// ListenAddress: the server's ADDRESS:PORT, its listening socket, its clients as they are taken, and their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ListenAddress {
    // A numeric IPv4 or IPv6 address, or a name that resolves to one; IPv6 written in brackets.
    std::string host;
    std::uint16_t port = 0;
};

// The LXI port for SCPI over a raw socket, on loopback alone unless another address is given.
inline constexpr const char* DefaultListen = "127.0.0.1:5025";

// "127.0.0.1:5025", "[::1]:5025", "0.0.0.0:5025", "localhost:0"; nullopt for any other text.
std::optional<ListenAddress> parseListenAddress(std::string_view text);
// A non-blocking listening TCP socket; -1 with `error` set where it cannot be had.
int openListener(const ListenAddress& address, std::string& error);
// "127.0.0.1:5025" or "[::1]:5025": the local end of a socket.
std::string socketName(int socket);
// A client taken from the listening socket's backlog, non-blocking, and its name, which stays known
// although the client may have gone already; -1 where there is none, with errno set.
int acceptClient(int listener, std::string& name);
