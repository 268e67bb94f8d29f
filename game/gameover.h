// The end of a lost game.
#pragma once
namespace qlx {
[[noreturn]] void lose_game();
}
