/*
 * Runs one manifest check and turns its result into the wizard's kind and text.
 */
#include "update/wizard_check.h"

#include <cstddef>
#include <cstdint>

#include "update/wizard_texts.h"

namespace pavorik {

WizardCheckOutcome CheckForWizard(TWebUpdate& update, const std::string& runningVersionText) {
  if (update.NewVersionAvailable()) {
    std::uint64_t bytes = 0;
    std::size_t files = 0;
    if (const auto& m = update.manifest()) {
      files = m->files.size();
      for (const auto& f : m->files) bytes += f.size;
    }
    return {WizardCheckOutcome::Kind::Offered, OfferedText(update.NewVersionInfo(), runningVersionText, files, bytes)};
  }
  // A false result with an announced version means that a manifest passed every check but is not
  // newer; with no version, the check failed.
  if (!update.NewVersionInfo().empty()) return {WizardCheckOutcome::Kind::Current, CurrentText(runningVersionText)};
  return {WizardCheckOutcome::Kind::Failed, CheckFailedText(update.LastError())};
}

}  // namespace pavorik
