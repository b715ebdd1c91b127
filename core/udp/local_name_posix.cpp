/*
 * Host name from gethostname; empty text when the call fails.
 */
#include <unistd.h>

#include <climits>

#include "udp/host_identity.h"

namespace pavorik {

std::string LocalName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte less than the buffer is passed, so the zeroed last byte always ends the text.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace pavorik
