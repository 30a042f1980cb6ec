#include "korvane/cli/program_start.h"

#include "common/user_store.h"
#include "korvane/shell/core/shell_values.h"

namespace korvane::cli {

void RecordProgramStart() {
  UserStore store = UserStore::ForCurrentUser();
  WriteRegistryValue(store, "ver", shell::ProgramVersion);
}

}  // namespace korvane::cli
