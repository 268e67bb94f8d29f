/*
 * Hands the command line to qlxmsg_main through plat::run_program and returns its result.
 */
#include "message/qlxmsg.h"
#include "platform/runtime.h"

int main(int argc, char** argv) { return plat::run_program(qlx::qlxmsg_main, argc, argv); }
