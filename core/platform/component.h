#pragma once
// The component model the system is built from: an owner, a name, the design and
// loading flags, and the Loaded notification once stored properties are applied.
#include <functional>
#include <string>

namespace pavorik {

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event that carries only its sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  // The owner does not delete its components here; C++ members own them.
  explicit TComponent(TComponent* AOwner = nullptr) : FOwner(AOwner) {}

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }

  // Set while the component lives in a form designer; never at run time here.
  bool Designing() const { return FDesigning; }
  void SetDesigning(bool value) { FDesigning = value; }

  // Set while the owner's stored properties are being applied.
  bool Loading() const { return FLoading; }
  void BeginLoading() { FLoading = true; }

  // Called once after the stored properties were applied; overrides call this first.
  virtual void Loaded() { FLoading = false; }

 private:
  TComponent* FOwner;
  std::string FName;
  bool FDesigning = false;
  bool FLoading = false;
};

}  // namespace pavorik
