/*
 * Passes the launcher's entry point and command line to the platform's run_program.
 */
#include "launcher/qlxintro.h"
#include "platform/runtime.h"

int main(int argc, char** argv) { return plat::run_program(qlx::qlxintro_main, argc, argv); }
