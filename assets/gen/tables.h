// The shipped settings and high-score table.
#pragma once

#include "assets/gen/output.h"

namespace qgen {

// quillax.cfg: sound on, music on, timed events 1, as the DOS writer wrote it.
std::vector<uint8_t> default_settings();
// high.dat: ten made-up players with modest scores, best first.
std::vector<uint8_t> shipped_high_scores();

void make_tables(const Output& out);

} // namespace qgen
