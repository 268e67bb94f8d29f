// SHA-256 of a block of bytes, as lower-case hex: the digest the data
// folder's MANIFEST gives for each file, the one sha256sum prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qgen {

std::string sha256_hex(const std::vector<uint8_t>& bytes);

} // namespace qgen
