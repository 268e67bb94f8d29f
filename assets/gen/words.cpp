/*
 * Builds 26 short word lists, one per first letter, from word list files on disk.
 * dictionary_words() reads the files from the smallest size up, filters their lines through
 * wanted() and caps each letter's list; make_dictionary() then writes one file per letter.
 */
#include "assets/gen/words.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace qgen {

namespace {

// The sizes of the lists, most common words first; 60 is the size of a
// standard spelling dictionary.
const int SIZES[] = {10, 20, 35, 40, 50, 55, 60};
const char* const LISTS[] = {"english-words", "american-words"};

// Words that a family game leaves out: vulgar words and slurs.
const std::set<std::string> LEFT_OUT = {
    "anal", "anus", "arse", "ass",  "boob", "butt", "clit", "cock", "coon", "crap", "cum",  "cums", "cunt", "damn",
    "dago", "dick", "dong", "dyke", "fag",  "fags", "fart", "fuck", "gook", "gyp",  "gyps", "hoer", "homo", "hos",
    "jism", "jizz", "kike", "mick", "muff", "piss", "pimp", "poof", "porn", "prat", "rape", "shag", "shit", "slag",
    "slut", "spic", "tit",  "tits", "turd", "twat", "wank", "wog",  "wop",  "wops", "yid"};

// Accepts only three or four plain lowercase letters, so names and forms with apostrophes drop
// out. The caller relies on this when it turns the first letter into an index from 0 to 25.
bool wanted(const std::string& w)
{
    if (w.size() < 3 || w.size() > 4) return false;
    for (char c : w)
        if (c < 'a' || c > 'z') return false;
    return LEFT_OUT.count(w) == 0;
}

} // namespace

std::vector<std::vector<std::string>> dictionary_words(const std::string& scowl_dir)
{
    std::vector<std::vector<std::string>> by_letter(26);
    std::set<std::string> seen;
    // Going up in size lets the commoner words claim a letter's limited places first.
    for (int size : SIZES) {
        // Within one size, alphabetical order; the lists of a size together.
        std::set<std::string> batch;
        for (const char* list : LISTS) {
            const auto path = std::filesystem::path(scowl_dir) / (std::string(list) + "." + std::to_string(size));
            std::ifstream in(path);
            if (!in) throw std::runtime_error("cannot read " + path.string() + " (package scowl)");
            std::string line;
            while (std::getline(in, line)) {
                // Without this, a line ending in CR LF would fail the letter check.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (wanted(line) && !seen.count(line)) batch.insert(line);
            }
        }
        for (const std::string& w : batch) {
            // Marked even when the letter is full, which loses nothing because a full list takes
            // no more words.
            seen.insert(w);
            auto& v = by_letter[size_t(w[0] - 'a')];
            if (v.size() < WORDS_PER_LETTER) v.push_back(w);
        }
    }
    return by_letter;
}

void make_dictionary(const Output& out, const std::string& scowl_dir)
{
    const auto words = dictionary_words(scowl_dir);
    for (size_t i = 0; i < 26; ++i) {
        // Each word ends in a newline, the last included. A letter without words still gets its
        // file, and 'a' goes to d1.dat, 'z' to d26.dat.
        std::vector<uint8_t> bytes;
        for (const std::string& w : words[i]) {
            bytes.insert(bytes.end(), w.begin(), w.end());
            bytes.push_back('\n');
        }
        out.file("d" + std::to_string(i + 1) + ".dat", bytes);
    }
}

} // namespace qgen
