/*
 * Keeps each camera's orientation as its text in the form state store under a per-camera value
 * name; unreadable text loads as the camera's own view.
 */
#include "viewing/orientation_store.h"

namespace pavorik {

Orientation FormStateOrientationStore::Load(const std::string& camera) {
  return Orientation::FromText(store_.ReadRegINI(ValueName(camera), std::string()));
}

bool FormStateOrientationStore::Save(const std::string& camera, Orientation orientation) {
  return store_.SaveRegINI(ValueName(camera), orientation.ToText());
}

}  // namespace pavorik
