// The dictionary files d1.dat .. d26.dat from the Debian scowl word lists.
#pragma once

#include <string>
#include <vector>

#include "assets/gen/output.h"

namespace qgen {

constexpr size_t WORDS_PER_LETTER = 350;

// The words of each initial letter (index 0 = a), most common first.
std::vector<std::vector<std::string>> dictionary_words(const std::string& scowl_dir);

void make_dictionary(const Output& out, const std::string& scowl_dir = "/usr/share/dict/scowl");

} // namespace qgen
