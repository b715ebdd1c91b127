#pragma once
// The system's socket headers and handles, and the socket error numbers that callers
// tell apart, as the system numbers them: errno values with BSD sockets, Winsock's own
// numbers on Windows.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#endif

namespace pavorik {

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket kNoSocket = INVALID_SOCKET;
using NativeEvent = WSAEVENT;
inline const NativeEvent kNoEvent = WSA_INVALID_EVENT;

namespace socket_error {
inline constexpr int kTimedOut = WSAETIMEDOUT;
inline constexpr int kAddressInUse = WSAEADDRINUSE;
inline constexpr int kAddressNotAvailable = WSAEADDRNOTAVAIL;
inline constexpr int kInvalidArgument = WSAEINVAL;
inline constexpr int kMessageTooLong = WSAEMSGSIZE;
inline constexpr int kDestinationRequired = WSAEDESTADDRREQ;
}  // namespace socket_error
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
using NativeEvent = int;
inline constexpr NativeEvent kNoEvent = -1;

namespace socket_error {
inline constexpr int kTimedOut = ETIMEDOUT;
inline constexpr int kAddressInUse = EADDRINUSE;
inline constexpr int kAddressNotAvailable = EADDRNOTAVAIL;
inline constexpr int kInvalidArgument = EINVAL;
inline constexpr int kMessageTooLong = EMSGSIZE;
inline constexpr int kDestinationRequired = EDESTADDRREQ;
}  // namespace socket_error
#endif

}  // namespace pavorik
