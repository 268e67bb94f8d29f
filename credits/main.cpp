/*
 * Hands the credits routine to the platform's program runner and returns its result.
 */
#include "credits/qlxcred.h"
#include "platform/runtime.h"

int main(int argc, char** argv) { return plat::run_program(qlx::qlxcred_main, argc, argv); }
