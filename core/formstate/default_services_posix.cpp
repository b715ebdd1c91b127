#include "formstate/config_paths.h"
#include "formstate/default_services.h"
#include "formstate/sqlite_user_store.h"
#include "formstate/xdg_autostart.h"

namespace pavorik::formstate {

std::shared_ptr<TUserStore> MakeDefaultUserStore() {
  // One wait per process for a store that another program holds, however many forms ask.
  static const auto processWait = std::make_shared<StoreWaitBudget>(SqliteUserStore::kDefaultWait);
  return std::make_shared<SqliteUserStore>(DefaultUserStorePath(), processWait);
}

std::shared_ptr<TAutostart> MakeDefaultAutostart() { return std::make_shared<XdgAutostart>(DefaultAutostartDir()); }

}  // namespace pavorik::formstate
