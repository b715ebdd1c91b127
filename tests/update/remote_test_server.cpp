#include "remote_test_server.h"

#include <wincrypt.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "platform/wide_text.h"

namespace pavorik::testing {

namespace {

constexpr DWORD kWaitMs = 10'000;

// Where Wine sees a Linux path.
std::wstring WinePath(const std::string& unixPath) {
  std::wstring path = L"Z:" + WideFromUtf8(unixPath);
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// The prefix's root store itself, as kept in its registry: the store that Wine's
// certificate checks read. Opening it through the system store provider gives a copy
// of the host's roots that takes no additions.
HCERTSTORE OpenRootStore() {
  return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
}

// Wine's crypt32 copies the host's roots into the prefix's root store the first time a
// process uses it, and a copy made by another test program meanwhile drops a CA just added.
// Test programs change the store only while they hold this lock; each has Windows read the
// store for the process (which it does once) before letting go, so later changes by
// others do not reach it.
class RootStoreLock {
 public:
  RootStoreLock()
      : mutex_(CreateMutexW(nullptr, FALSE, L"pavorik-test-root-store")),
        held_(mutex_ && WaitForSingleObject(mutex_, kWaitMs) == WAIT_OBJECT_0) {}
  ~RootStoreLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  bool Held() const { return held_; }
  RootStoreLock(const RootStoreLock&) = delete;
  RootStoreLock& operator=(const RootStoreLock&) = delete;

 private:
  HANDLE mutex_;
  bool held_;
};

// Test CAs of other test programs: those still running have had the store read already,
// the others ended without taking theirs out.
void RemoveTestCas(HCERTSTORE store) {
  while (PCCERT_CONTEXT stale = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W,
                                                           L"Pavorik Test CA", nullptr))
    CertDeleteCertificateFromStore(stale);
}

void RemoveCa(const std::string& caDer) {
  RootStoreLock lock;
  if (!lock.Held()) return;
  HCERTSTORE store = OpenRootStore();
  PCCERT_CONTEXT ours = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(caDer.data()),
                                                     static_cast<DWORD>(caDer.size()));
  if (store && ours) {
    if (PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ours, nullptr))
      CertDeleteCertificateFromStore(found);
  }
  if (ours) CertFreeCertificateContext(ours);
  if (store) CertCloseStore(store, 0);
}

}  // namespace

RemoteTestServer& RemoteTestServer::Shared() {
  static RemoteTestServer server;
  return server;
}

RemoteTestServer::RemoteTestServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  try {
    Start();
  } catch (const std::exception& e) {
    startError_ = e.what();
  }
}

RemoteTestServer::~RemoteTestServer() {
  if (control_ != INVALID_SOCKET) closesocket(control_);  // the server ends when it reads the end
  if (!trustedCaDer_.empty()) RemoveCa(trustedCaDer_);
  WSACleanup();
}

void RemoteTestServer::Start() {
  const std::string program = std::string(PAVORIK_LINUX_TEST_PROGRAMS) + "/update_test_server";
  const std::wstring winePath = WinePath(program);
  if (GetFileAttributesW(winePath.c_str()) == INVALID_FILE_ATTRIBUTES)
    throw std::runtime_error("The Linux test server " + program +
                             " is missing: build the Linux side first (scripts/build.sh default, or ./test).");

  // The server connects back to this listener: Wine starts a Linux program detached, with
  // no handles to pass pipes through.
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1 for the test server");

  std::wstring commandLine = L"\"" + winePath + L"\" " + std::to_wstring(ntohs(addr.sin_port));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    closesocket(listener);
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);

  fd_set incoming;
  FD_ZERO(&incoming);
  FD_SET(listener, &incoming);
  timeval timeout{static_cast<long>(kWaitMs / 1000), 0};
  if (select(0, &incoming, nullptr, nullptr, &timeout) == 1) control_ = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (control_ == INVALID_SOCKET) throw std::runtime_error(program + " started but never reported back");
  const DWORD wait = kWaitMs;
  setsockopt(control_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
  setsockopt(control_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);

  const std::string ready = Command("");  // "ready PORT CA_SIZE"
  std::size_t caSize = 0;
  if (std::sscanf(ready.c_str(), "ready %d %zu", &port_, &caSize) != 2)
    throw std::runtime_error("the test server said \"" + ready + "\"");
  TrustCa(ReadBytes(caSize));
}

void RemoteTestServer::TrustCa(const std::string& caDer) {
  RootStoreLock lock;
  if (!lock.Held()) throw std::runtime_error("another test program holds the root store too long");
  if (HCERTSTORE system = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root"))
    CertCloseStore(system, 0);  // the copy of the host's roots, done now
  PCCERT_CONTEXT added = nullptr;
  if (HCERTSTORE store = OpenRootStore()) {
    RemoveTestCas(store);
    CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(caDer.data()),
                                     static_cast<DWORD>(caDer.size()), CERT_STORE_ADD_NEW, &added);
    CertCloseStore(store, 0);
  }
  bool trusted = false;
  if (added) {
    trustedCaDer_ = caDer;
    // The chain engine that WinHTTP uses reads the root store here, and keeps what it read.
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (CertGetCertificateChain(nullptr, added, nullptr, nullptr, &para, 0, nullptr, &chain)) {
      trusted = chain->TrustStatus.dwErrorStatus == CERT_TRUST_NO_ERROR;
      CertFreeCertificateChain(chain);
    }
    CertFreeCertificateContext(added);
  }
  if (!trusted) throw std::runtime_error("cannot trust the test CA in the Wine prefix's root store");
}

std::string RemoteTestServer::Command(const std::string& line, const std::string& body) {
  if (control_ == INVALID_SOCKET) throw std::runtime_error("the test server is not running: " + startError_);
  const std::string out = line.empty() ? std::string() : line + "\n" + body;
  for (std::size_t done = 0; done < out.size();) {
    const int n = send(control_, out.data() + done, static_cast<int>(out.size() - done), 0);
    if (n <= 0) throw std::runtime_error("the test server went away");
    done += static_cast<std::size_t>(n);
  }
  std::string answer;
  char c;
  while (true) {
    if (recv(control_, &c, 1, 0) != 1) throw std::runtime_error("the test server did not answer \"" + line + "\"");
    if (c == '\n') return answer;
    answer.push_back(c);
  }
}

std::string RemoteTestServer::ReadBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t done = 0; done < size;) {
    const int n = recv(control_, bytes.data() + done, static_cast<int>(size - done), 0);
    if (n <= 0) throw std::runtime_error("the test server's answer broke off");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

int RemoteTestServer::PortAnswer(const std::string& line) { return std::stoi(Command(line)); }

void RemoteTestServer::SetFile(const std::string& path, const std::string& body) {
  Command("file " + path + " " + std::to_string(body.size()), body);
}

void RemoteTestServer::SetRaw(const std::string& path, const std::string& response) {
  Command("raw " + path + " " + std::to_string(response.size()), response);
}

void RemoteTestServer::SetTrickle(const std::string& path, std::chrono::milliseconds interval) {
  Command("trickle " + path + " " + std::to_string(interval.count()));
}

int RemoteTestServer::Requests(const std::string& path) { return PortAnswer("requests " + path); }

void RemoteTestServer::Reset() { Command("reset"); }

int RemoteTestServer::OtherNamePort() { return PortAnswer("server other-name"); }

int RemoteTestServer::UntrustedPort() { return PortAnswer("server untrusted"); }

int RemoteTestServer::SilentPort() { return PortAnswer("silent"); }

int RemoteTestServer::ClosedPort() { return PortAnswer("closed"); }

}  // namespace pavorik::testing
