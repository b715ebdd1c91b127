#pragma once
// Each camera's orientation, kept per user by its address, in the program's typed
// settings of the form state store (the value "Orientation <address>").
#include <string>

#include "formstate/zel_form_sr.h"
#include "viewing/orientation.h"

namespace pavorik {

class OrientationStore {
 public:
  virtual ~OrientationStore() = default;
  // The camera's own view when nothing is stored.
  virtual Orientation Load(const std::string& camera) = 0;
  virtual bool Save(const std::string& camera, Orientation orientation) = 0;
};

class FormStateOrientationStore final : public OrientationStore {
 public:
  explicit FormStateOrientationStore(TZelFormSR& store) : store_(store) {}
  Orientation Load(const std::string& camera) override;
  bool Save(const std::string& camera, Orientation orientation) override;

  static std::string ValueName(const std::string& camera) { return "Orientation " + camera; }

 private:
  TZelFormSR& store_;
};

}  // namespace pavorik
