// The launcher's entry point, called by the executable's main and by tests.
#pragma once

namespace qlx {
int qlxintro_main(int argc, char** argv);
// Every program-wide variable of the launcher back to its start value.
void reset_launcher_state();
} // namespace qlx
