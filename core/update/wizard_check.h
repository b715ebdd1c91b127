#pragma once
// The update wizard's check: asks the server once and says what it found in the
// wizard's words. Shared by the Qt and the Win32 wizard; runs on the worker thread.
#include <string>

#include "update/web_update.h"

namespace pavorik {

struct WizardCheckOutcome {
  enum class Kind { Offered, Current, Failed };
  Kind kind = Kind::Failed;
  std::string text;
};

WizardCheckOutcome CheckForWizard(TWebUpdate& update, const std::string& runningVersionText);

}  // namespace pavorik
