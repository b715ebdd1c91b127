#pragma once
// Test helpers for the update tests: a CA and certificates made at test time, an HTTPS
// server on 127.0.0.1 serving canned answers, a key pair that signs manifests
// (test_signer.h), and temporary folders. Every server and wait here is bounded in time.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"
#include "test_manifest.h"
#include "test_signer.h"

namespace pavorik::testing {

// A certificate authority of the test; its certificate is written to ca.pem in a folder
// of its own.
class TestCa {
 public:
  TestCa();
  ~TestCa();
  std::string CaBundle() const { return (dir_.path() / "ca.pem").string(); }
  // A server certificate and key in PEM, for the given subjectAltName ("IP:127.0.0.1").
  void IssueServerCert(const std::string& subjectAltName, std::string& certPem, std::string& keyPem) const;

 private:
  TempFolder dir_;
  void* key_ = nullptr;   // EVP_PKEY
  void* cert_ = nullptr;  // X509
};

// HTTPS on 127.0.0.1, a port of its own, one thread per connection.
class TestHttpsServer {
 public:
  TestHttpsServer(const TestCa& ca, const std::string& subjectAltName = "IP:127.0.0.1");
  ~TestHttpsServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

  // 200 with body.
  void SetFile(const std::string& path, const std::string& body);
  // The exact bytes of a whole answer (status line, headers, body).
  void SetRaw(const std::string& path, const std::string& response);
  // Headers announcing a long body, then one byte every interval until the client gives up.
  void SetTrickle(const std::string& path, std::chrono::milliseconds interval);
  int Requests(const std::string& path) const;
  // Forgets every answer and every count.
  void Reset();

 private:
  struct Route {
    std::string response;
    std::chrono::milliseconds trickle{0};
  };
  void AcceptLoop();
  void Serve(int fd);

  void* ctx_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A TCP port on 127.0.0.1 that accepts connections into its backlog and never answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// A trusted HTTPS server and, on demand, servers that fail in their own ways. Every HTTPS
// server serves the same answers, also those given before it started, so that a refused
// certificate is the only reason a fetch from it fails. The same offer as
// RemoteTestServer's, which runs this one in a program of its own.
class TestServers {
 public:
  // hostName: how the servers are reached; subjectAltName: what their certificates name.
  explicit TestServers(std::string hostName = "127.0.0.1", const std::string& subjectAltName = "IP:127.0.0.1");

  // The CA bundle that trusts the servers.
  std::string CaBundle() const { return ca_.CaBundle(); }
  std::string HostOnPort(int port) const { return hostName_ + ":" + std::to_string(port); }
  std::string Host() const { return HostOnPort(servers_.front().Port()); }
  std::string Url(const std::string& path) const { return "https://" + Host() + path; }
  int Port() const { return servers_.front().Port(); }

  void SetFile(const std::string& path, const std::string& body);
  void SetRaw(const std::string& path, const std::string& response);
  void SetTrickle(const std::string& path, std::chrono::milliseconds interval);
  // Requests to the trusted server.
  int Requests(const std::string& path) const { return servers_.front().Requests(path); }
  void Reset();

  int OtherNamePort();  // a certificate for other.example
  int UntrustedPort();  // a certificate from a CA nobody trusts
  int SilentPort();     // accepts connections and never answers
  int ClosedPort();     // nothing listens

 private:
  void Answer(std::function<void(TestHttpsServer&)> answer);
  int Add(const TestCa& ca, const std::string& subjectAltName);

  std::string hostName_;
  std::string subjectAltName_;
  TestCa ca_;
  TestCa strangerCa_;
  std::list<TestHttpsServer> servers_;  // the trusted one first
  std::vector<std::function<void(TestHttpsServer&)>> answers_;
  std::list<SilentServer> silent_;
};

}  // namespace pavorik::testing
