// The message program QLXMSG: a text screen of the driving script's own,
// where the programs show theirs.
#pragma once

namespace qlx {

// QLXMSG TEXT: shows TEXT on the text screen, word-wrapped to its 80
// columns (a newline starts a new line; any other byte that is no
// printable ASCII character shows as '?'), and ends with exit code 0. In
// the window it stays until a key, the window's close or 30 s; on a
// terminal it is written there and nothing waits. Any other command line:
// exit code 10, nothing shown.
int qlxmsg_main(int argc, char** argv);

} // namespace qlx
