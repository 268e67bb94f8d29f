/*
 * Hands the game's main to the platform runner and returns its result.
 */
#include "game/qlxplay.h"
#include "platform/runtime.h"

int main(int argc, char** argv) { return plat::run_program(qlx::qlxplay_main, argc, argv); }
