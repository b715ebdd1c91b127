#pragma once
// Windows tests under Wine: the update tests' HTTPS server runs as the Linux program
// update_test_server on 127.0.0.1 and is driven over a loopback connection. Its test CA is
// trusted in the local machine's root store of the Wine prefix the tests run in, and taken
// out again when the test program ends. Every wait here is bounded in time.
#include <winsock2.h>

#include <chrono>
#include <string>

namespace pavorik::testing {

class RemoteTestServer {
 public:
  // One for the whole test program: Windows reads its root store once a process, so a CA
  // trusted later would not count.
  static RemoteTestServer& Shared();

  // Empty when the server runs and its CA is trusted; else why not.
  const std::string& StartError() const { return startError_; }

  // No CA bundle: Windows trusts the servers through its root store.
  std::string CaBundle() const { return {}; }
  // The servers are reached as localhost: Wine checks a certificate's DNS names only.
  std::string HostOnPort(int port) const { return "localhost:" + std::to_string(port); }
  std::string Host() const { return HostOnPort(port_); }
  std::string Url(const std::string& path) const { return "https://" + Host() + path; }
  int Port() const { return port_; }

  void SetFile(const std::string& path, const std::string& body);
  // The exact bytes of a whole answer (status line, headers, body).
  void SetRaw(const std::string& path, const std::string& response);
  // Headers announcing a long body, then one byte every interval.
  void SetTrickle(const std::string& path, std::chrono::milliseconds interval);
  int Requests(const std::string& path);
  void Reset();  // forgets every answer and count of earlier tests

  int OtherNamePort();  // a server whose certificate names other.example
  int UntrustedPort();  // a server whose certificate comes from a CA nobody trusts
  int SilentPort();     // accepts connections and never answers
  int ClosedPort();     // nothing listens

 private:
  RemoteTestServer();
  ~RemoteTestServer();
  RemoteTestServer(const RemoteTestServer&) = delete;
  RemoteTestServer& operator=(const RemoteTestServer&) = delete;

  void Start();
  void TrustCa(const std::string& caDer);
  // Sends a command line and its body, and reads the one-line answer.
  std::string Command(const std::string& line, const std::string& body = {});
  std::string ReadBytes(std::size_t size);
  int PortAnswer(const std::string& line);

  SOCKET control_ = INVALID_SOCKET;
  int port_ = 0;
  std::string trustedCaDer_;
  std::string startError_;
};

}  // namespace pavorik::testing
