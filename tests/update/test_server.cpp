/*
 * Generates a throwaway EC P-256 CA and server certificates with OpenSSL, and runs TLS servers on
 * loopback that answer GET requests from a table of canned responses. TestCa signs leaf
 * certificates for TestHttpsServer, whose acceptor thread polls the listening socket and starts
 * one thread per connection; routes and request counts are shared between those threads under one
 * mutex. TestServers keeps a list of servers and replays every answer given so far onto servers
 * added later. Destroying a server sets the stop flag, then joins the acceptor before the
 * connection threads.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace pavorik::testing {

namespace {

// Turns any failed setup step into an exception, so a test stops at the first broken OpenSSL or
// socket call.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test setup failed: ") + what);
}

// Builds the extension from OpenSSL's config-string syntax against ctx, appends it to the
// certificate and frees the local object, since X509_add_ext adds a copy.
void AddExt(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  Check(ext != nullptr, "certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed certificate: the issuer name is its own subject and it is
// signed with key. Validity runs from an hour before now to two days after, so a fresh certificate
// is already valid when checked.
X509* MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca,
               const std::string& san) {
  // Shared across calls and atomic, so certificates made in this process get distinct serials
  // counting up from 1000.
  static std::atomic<long> serial{1000};
  X509* cert = X509_new();
  // The value 2 means X.509 version 3, which the extensions below require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The authority key identifier below is taken from this issuer, or from the certificate itself
  // when self-signed.
  X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  AddExt(cert, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExt(cert, &ctx, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  AddExt(cert, &ctx, NID_subject_key_identifier, "hash");
  // keyid:always fails if the issuer has no subject key identifier; for a self-signed CA the
  // identifier added on the line above provides it, so this order matters.
  AddExt(cert, &ctx, NID_authority_key_identifier, "keyid:always");
  // Only leaf certificates get serverAuth and a subjectAltName; the san argument is ignored for a
  // CA.
  if (!ca) {
    AddExt(cert, &ctx, NID_ext_key_usage, "serverAuth");
    AddExt(cert, &ctx, NID_subject_alt_name, san);
  }
  Check(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "certificate signature");
  return cert;
}

// Writes PEM into a memory BIO and copies the bytes out before freeing the BIO, which owns them.
std::string CertPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

// Writes an unencrypted PEM private key, using the same memory-BIO pattern as CertPem.
std::string KeyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

// Port 0 lets the kernel choose a free port, and getsockname reads the chosen one back into port.
// Only the loopback address is bound.
int ListenLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(fd >= 0, "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  Check(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
  Check(::listen(fd, 16) == 0, "listen");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

TestCa::TestCa() {
  // Each TestCa has a fresh key, so a second instance is a CA that the first one's bundle does not
  // trust.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  Check(key != nullptr, "CA key");
  key_ = key;
  // Self-signed, with no issuer or issuer key; the PEM written below is the file CaBundle names.
  X509* cert = MakeCert(key, "Pavorik Test CA", nullptr, nullptr, true, "");
  cert_ = cert;
  WriteFile(dir_.path() / "ca.pem", CertPem(cert));
}

TestCa::~TestCa() {
  X509_free(static_cast<X509*>(cert_));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

// The leaf key and certificate exist only inside this call; the caller gets PEM copies and both
// OpenSSL objects are freed here.
void TestCa::IssueServerCert(const std::string& subjectAltName, std::string& certPem, std::string& keyPem) const {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  Check(key != nullptr, "server key");
  X509* cert =
      MakeCert(key, "update server", static_cast<X509*>(cert_), static_cast<EVP_PKEY*>(key_), false, subjectAltName);
  certPem = CertPem(cert);
  keyPem = KeyPem(key);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// The acceptor thread is started last, so it only ever sees a ready context and listener.
TestHttpsServer::TestHttpsServer(const TestCa& ca, const std::string& subjectAltName) {
  std::string certPem, keyPem;
  ca.IssueServerCert(subjectAltName, certPem, keyPem);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  Check(ctx != nullptr, "SSL_CTX");
  ctx_ = ctx;
  // The PEM is parsed back into objects because the context takes X509 and EVP_PKEY; SSL_CTX_use_*
  // keep their own references, so the local ones are freed.
  BIO* certBio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  Check(SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1, "server certificate");
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
  listener_ = ListenLoopback(port_);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// stop_ makes the acceptor leave within one 50 ms poll. It is joined before connections_ is walked
// because it is the only thread that appends to that vector.
TestHttpsServer::~TestHttpsServer() {
  stop_ = true;
  acceptor_.join();
  for (auto& t : connections_) t.join();
  ::close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

// Content-Length is the byte count of body; for example, an 11-byte body gives "Content-Length:
// 11".
void TestHttpsServer::SetFile(const std::string& path, const std::string& body) {
  SetRaw(path, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

void TestHttpsServer::SetRaw(const std::string& path, const std::string& response) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier answer for the same path; a zero trickle sends the whole response at
  // once.
  routes_[path] = Route{response, std::chrono::milliseconds(0)};
}

void TestHttpsServer::SetTrickle(const std::string& path, std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  // Announces 10000000 bytes but holds only headers; Serve then sends one byte per interval, so
  // the body never completes.
  routes_[path] = Route{"HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n", interval};
}

// Counts requests by exact path; a path never requested reads 0.
int TestHttpsServer::Requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

// Connections already being served keep the route they copied.
void TestHttpsServer::Reset() {
  std::lock_guard lock(mutex_);
  routes_.clear();
  requests_.clear();
}

void TestHttpsServer::AcceptLoop() {
  while (!stop_) {
    // The 50 ms timeout bounds how long shutdown waits for this loop.
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestHttpsServer::Serve(int fd) {
  // Nothing here waits longer than a few seconds, whatever the client does.
  timeval timeout{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // A failed handshake, such as a client refusing the certificate, skips to cleanup without
  // reading a request, so it is not counted in Requests.
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    std::string request;
    char buffer[2048];
    // Reads until the end of the headers or about 16384 bytes; request bodies are never read.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    std::string path;
    // The path is the text after "GET " up to the next space; any other method leaves it empty,
    // which is counted under "" and gets the 404.
    if (request.rfind("GET ", 0) == 0) {
      const auto end = request.find(' ', 4);
      path = request.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    }
    Route route{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                std::chrono::milliseconds(0)};
    {
      std::lock_guard lock(mutex_);
      ++requests_[path];
      // The route is copied under the lock, so a later SetRaw or Reset cannot change a response
      // while it is being written.
      if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
    }
    bool ok = SSL_write(ssl, route.response.data(), static_cast<int>(route.response.size())) > 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Trickling stops after 20 s, when stop_ is set, or when a write fails because the client
    // left.
    while (ok && route.trickle.count() > 0 && !stop_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(route.trickle);
      ok = SSL_write(ssl, "x", 1) > 0;
    }
    // A failed write means the peer is gone, so close_notify is skipped.
    if (ok) SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // Empties this thread's OpenSSL error queue so errors from this connection do not linger.
  ERR_clear_error();
  ::close(fd);
}

// Listens but never accepts: clients complete the TCP handshake into the backlog and then get no
// reply.
SilentServer::SilentServer() { fd_ = ListenLoopback(port_); }

SilentServer::~SilentServer() { ::close(fd_); }

// Binds an ephemeral port and closes it at once, giving a port number with no listener.
int ClosedPort() {
  int port = 0;
  const int fd = ListenLoopback(port);
  ::close(fd);
  return port;
}

TestServers::TestServers(std::string hostName, const std::string& subjectAltName)
    : hostName_(std::move(hostName)), subjectAltName_(subjectAltName) {
  // The trusted server is created first, so servers_.front() is always it.
  servers_.emplace_back(ca_, subjectAltName_);
}

void TestServers::Answer(std::function<void(TestHttpsServer&)> answer) {
  // Applies the answer to every current server and keeps it, so servers added later replay it in
  // the same order.
  for (auto& server : servers_) answer(server);
  answers_.push_back(std::move(answer));
}

int TestServers::Add(const TestCa& ca, const std::string& subjectAltName) {
  // std::list keeps references to existing servers valid while one is appended.
  TestHttpsServer& added = servers_.emplace_back(ca, subjectAltName);
  for (const auto& answer : answers_) answer(added);
  return added.Port();
}

void TestServers::SetFile(const std::string& path, const std::string& body) {
  Answer([=](TestHttpsServer& server) { server.SetFile(path, body); });
}

void TestServers::SetRaw(const std::string& path, const std::string& response) {
  Answer([=](TestHttpsServer& server) { server.SetRaw(path, response); });
}

void TestServers::SetTrickle(const std::string& path, std::chrono::milliseconds interval) {
  Answer([=](TestHttpsServer& server) { server.SetTrickle(path, interval); });
}

void TestServers::Reset() {
  for (auto& server : servers_) server.Reset();
  // Stored answers are dropped too, so servers added after a reset start with no routes.
  answers_.clear();
}

// Same CA as the trusted server but a name that does not match, so only the name check fails.
int TestServers::OtherNamePort() { return Add(ca_, "DNS:other.example"); }

// The right name, but signed by strangerCa_, whose certificate is not in CaBundle.
int TestServers::UntrustedPort() { return Add(strangerCa_, subjectAltName_); }

// The list keeps each silent socket open until TestServers is destroyed.
int TestServers::SilentPort() { return silent_.emplace_back().Port(); }

int TestServers::ClosedPort() { return testing::ClosedPort(); }

}  // namespace pavorik::testing
