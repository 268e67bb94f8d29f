/*
 * Passes the command line to qlxcheck::main and returns its exit code.
 */
#include "verify/qlxcheck.h"

int main(int argc, char** argv) { return qlxcheck::main(argc, argv); }
