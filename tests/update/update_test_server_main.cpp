// The update tests' HTTPS server as a Linux program, for test programs that cannot run it
// in their own process (the Windows tests under Wine). It connects back to the test on
// 127.0.0.1:PORT, announces itself, then serves canned answers on 127.0.0.1 as told over
// that connection, and ends when the test closes it.
//
//   update_test_server PORT
//
// Announcement: "ready HTTPS_PORT CA_DER_SIZE\n" followed by the test CA's certificate (DER).
// Commands, one a line; a body follows its line and is SIZE bytes long; each is answered
// with one line:
//   file PATH SIZE / raw PATH SIZE       the answer's body / the whole answer -> "ok"
//   trickle PATH MS                       headers, then a byte every MS        -> "ok"
//   requests PATH                         -> the number of requests for PATH
//   reset                                 forgets every answer and count       -> "ok"
//   server other-name / server untrusted  -> the port of a server whose certificate names
//                                            other.example / is from a CA nobody trusts;
//                                            it serves the same answers
//   silent / closed                       -> a port that never answers / where nothing listens
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "test_server.h"

namespace {

using namespace pavorik::testing;

// However the test ends, this program does not outlive it by much.
constexpr unsigned kLifetimeS = 900;

class Control {
 public:
  explicit Control(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Control() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }

  bool ReadLine(std::string& line) {
    line.clear();
    char c;
    while (Read(&c, 1)) {
      if (c == '\n') return true;
      line.push_back(c);
    }
    return false;
  }
  bool ReadBytes(std::size_t size, std::string& bytes) {
    bytes.assign(size, '\0');
    return size == 0 || Read(bytes.data(), size);
  }
  bool Write(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  bool Read(char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::recv(fd_, data, size, 0);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
};

std::string CaDer(const std::string& caPemFile) {
  std::FILE* file = std::fopen(caPemFile.c_str(), "r");
  if (!file) return {};
  X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (!cert) return {};
  unsigned char* der = nullptr;
  const int size = i2d_X509(cert, &der);
  std::string bytes(reinterpret_cast<char*>(der), size > 0 ? static_cast<std::size_t>(size) : 0);
  OPENSSL_free(der);
  X509_free(cert);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  ::alarm(kLifetimeS);
  Control control(std::atoi(argv[1]));
  if (!control.Connected()) {
    std::perror("update_test_server: cannot reach the test");
    return 1;
  }
  // Wine checks a certificate's DNS names only, never its IP addresses: the servers are
  // reached as localhost.
  TestServers servers("localhost", "DNS:localhost");
  const std::string caDer = CaDer(servers.CaBundle());
  if (!control.Write("ready " + std::to_string(servers.Port()) + " " + std::to_string(caDer.size()) + "\n" + caDer))
    return 1;

  std::string line;
  while (control.ReadLine(line)) {
    std::istringstream in(line);
    std::string command, path;
    in >> command;
    std::string reply = "ok\n";
    if (command == "file" || command == "raw") {
      std::size_t size = 0;
      in >> path >> size;
      std::string body;
      if (!control.ReadBytes(size, body)) break;
      if (command == "file")
        servers.SetFile(path, body);
      else
        servers.SetRaw(path, body);
    } else if (command == "trickle") {
      long ms = 0;
      in >> path >> ms;
      servers.SetTrickle(path, std::chrono::milliseconds(ms));
    } else if (command == "requests") {
      in >> path;
      reply = std::to_string(servers.Requests(path)) + "\n";
    } else if (command == "reset") {
      servers.Reset();
    } else if (command == "server") {
      std::string kind;
      in >> kind;
      reply = std::to_string(kind == "other-name" ? servers.OtherNamePort() : servers.UntrustedPort()) + "\n";
    } else if (command == "silent") {
      reply = std::to_string(servers.SilentPort()) + "\n";
    } else if (command == "closed") {
      reply = std::to_string(servers.ClosedPort()) + "\n";
    } else {
      reply = "error unknown command\n";
    }
    if (!control.Write(reply)) break;
  }
  return 0;
}
