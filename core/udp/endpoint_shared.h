#pragma once
// What an endpoint shares with its threads. It lives until the endpoint and the last
// of its threads are gone, so a thread that outlives its endpoint (an abandoned
// receive thread, a client send thread still listening) never touches freed memory.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "udp/udp_endpoint.h"

namespace pavorik {

class TZelUDPS;

// The record in which a thread hands one packet to the owner's thread.
struct TUdpPacket {
  std::string Data;     // the packet's bytes
  std::string DataHEX;  // hex form, empty when not built
  std::string PeerIP;
  std::string PeerPort;
};

class EndpointShared {
 public:
  EndpointShared(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Application> application,
                 std::shared_ptr<Clock> clock)
      : dispatcher_(std::move(dispatcher)), application_(std::move(application)), clock_(std::move(clock)) {}

  // Any thread. Runs fn with the endpoint on the owner's thread and waits for it; fn
  // does not run once the endpoint is destroyed or the dispatcher is shut down.
  void CallOwner(const std::function<void(TZelUDPS&)>& fn) {
    dispatcher_->Invoke([&] {
      if (owner_) fn(*owner_);
    });
  }
  // Any thread. Shows a modal message on the owner's thread and waits for it to close.
  void ShowMessage(const std::string& text) {
    dispatcher_->Invoke([&] { application_->ShowMessage(text); });
  }

  Application& application() { return *application_; }
  // Any thread.
  const Clock& clock() const { return *clock_; }

  // Owner thread only.
  void Attach(TZelUDPS* owner) { owner_ = owner; }
  void Detach() {
    owner_ = nullptr;
    closed_ = true;
  }
  // Any thread. True once the endpoint is destroyed.
  bool Closed() const { return closed_; }

  // The lock around the receive thread's send queue.
  std::mutex csCriticalSection;

  // Properties the threads read at each use; written on the owner's thread.
  std::atomic<bool> UTF8{false};
  std::atomic<bool> GetDataAsHex{false};
  std::atomic<bool> UDPBroadcast{false};
  std::atomic<int> UDPRxTimeout{100};

  // Any thread.
  std::shared_ptr<PacketPreparer> Preparer() const {
    std::lock_guard lock(text_mutex_);
    return preparer_;
  }
  void SetPreparer(std::shared_ptr<PacketPreparer> preparer) {
    std::lock_guard lock(text_mutex_);
    preparer_ = std::move(preparer);
  }

  std::string UDPLineEndTx() const { return Read(line_end_tx_); }
  std::string UDPLineEndRx() const { return Read(line_end_rx_); }
  void SetUDPLineEndTx(std::string value) { Write(line_end_tx_, std::move(value)); }
  void SetUDPLineEndRx(std::string value) { Write(line_end_rx_, std::move(value)); }

 private:
  std::string Read(const std::string& field) const {
    std::lock_guard lock(text_mutex_);
    return field;
  }
  void Write(std::string& field, std::string value) {
    std::lock_guard lock(text_mutex_);
    field = std::move(value);
  }

  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<Application> application_;
  std::shared_ptr<Clock> clock_;
  TZelUDPS* owner_ = nullptr;
  std::atomic<bool> closed_{false};
  mutable std::mutex text_mutex_;  // whole-value reads and writes of the fields below
  std::string line_end_tx_;
  std::string line_end_rx_;
  std::shared_ptr<PacketPreparer> preparer_;
};

}  // namespace pavorik
