// Word detection and removal around the landed letter.
#pragma once
#include <cstdint>
namespace qlx {
int16_t check_horiz();
}
