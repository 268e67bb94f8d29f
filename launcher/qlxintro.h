// The launcher's entry point, called by the executable's main and by tests.
#pragma once

namespace qlx {
int qlxintro_main(int argc, char** argv);
} // namespace qlx
