/*
 * Records a start of the program by writing its version as "ver" into the current user's store.
 */
#include "korvane/cli/program_start.h"

#include "common/user_store.h"
#include "korvane/rules/shell_values.h"

namespace korvane::cli {

void RecordProgramStart() {
  UserStore store = UserStore::ForCurrentUser();
  WriteRegistryValue(store, "ver", rules::ProgramVersion);
}

}  // namespace korvane::cli
