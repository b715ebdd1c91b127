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
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// Every server serves the same answers, also those given before it started: a server
// with a certificate that must be refused has the answer ready that would otherwise come.
class Servers {
 public:
  explicit Servers(const TestCa& ca) { servers_.emplace_back(ca, "DNS:localhost"); }
  TestHttpsServer& Main() { return servers_.front(); }
  int Add(const TestCa& ca, const std::string& subjectAltName) {
    TestHttpsServer& added = servers_.emplace_back(ca, subjectAltName);
    for (const auto& answer : answers_) answer(added);
    return added.Port();
  }
  void Answer(std::function<void(TestHttpsServer&)> answer) {
    for (auto& server : servers_) answer(server);
    answers_.push_back(std::move(answer));
  }
  void Reset() {
    for (auto& server : servers_) server.Reset();
    answers_.clear();
  }

 private:
  std::list<TestHttpsServer> servers_;
  std::vector<std::function<void(TestHttpsServer&)>> answers_;
};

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
  TestCa ca;
  TestCa strangerCa;
  // Wine checks a certificate's DNS names only, never its IP addresses: the servers are
  // reached as localhost.
  Servers servers(ca);
  std::list<SilentServer> silentServers;

  const std::string caDer = CaDer(ca.CaBundle());
  if (!control.Write("ready " + std::to_string(servers.Main().Port()) + " " + std::to_string(caDer.size()) + "\n" +
                     caDer))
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
        servers.Answer([=](TestHttpsServer& server) { server.SetFile(path, body); });
      else
        servers.Answer([=](TestHttpsServer& server) { server.SetRaw(path, body); });
    } else if (command == "trickle") {
      long ms = 0;
      in >> path >> ms;
      servers.Answer([=](TestHttpsServer& server) { server.SetTrickle(path, std::chrono::milliseconds(ms)); });
    } else if (command == "requests") {
      in >> path;
      reply = std::to_string(servers.Main().Requests(path)) + "\n";
    } else if (command == "reset") {
      servers.Reset();
    } else if (command == "server") {
      std::string kind;
      in >> kind;
      const int port =
          kind == "other-name" ? servers.Add(ca, "DNS:other.example") : servers.Add(strangerCa, "DNS:localhost");
      reply = std::to_string(port) + "\n";
    } else if (command == "silent") {
      silentServers.emplace_back();
      reply = std::to_string(silentServers.back().Port()) + "\n";
    } else if (command == "closed") {
      reply = std::to_string(ClosedPort()) + "\n";
    } else {
      reply = "error unknown command\n";
    }
    if (!control.Write(reply)) break;
  }
  return 0;
}
