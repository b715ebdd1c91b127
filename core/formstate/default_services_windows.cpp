/*
 * Windows factories for the default services: the current user's registry store and logon start
 * through the Run key.
 */
#include "formstate/default_services.h"
#include "formstate/registry_user_store.h"
#include "formstate/run_key_autostart.h"

namespace pavorik::formstate {

std::shared_ptr<TUserStore> MakeDefaultUserStore() { return std::make_shared<RegistryUserStore>(); }

std::shared_ptr<TAutostart> MakeDefaultAutostart() { return std::make_shared<RunKeyAutostart>(); }

}  // namespace pavorik::formstate
