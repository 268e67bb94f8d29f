// A dictionary file: the first of the 26 is the input, the others are small
// and valid; every word of the input is looked up.
#include "tests/fuzz/fuzz_support.h"

#include <string>

#include "game/dictionary.h"
#include "game/qlxplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    static bool seeded = false;
    if (!seeded) {
        for (int i = 2; i <= 26; ++i) {
            std::string word(3, static_cast<char>('a' + i - 1));
            std::string line = word + "\n";
            std::string name = "d" + std::to_string(i) + ".dat";
            fuzz::write_file(name.c_str(), reinterpret_cast<const uint8_t*>(line.data()), line.size());
        }
        seeded = true;
    }
    fuzz::write_file("d1.dat", data, size);
    qlxtest::reset_platform(qlx::reset_game_state);
    fuzz::run([&] {
        qlx::load_dictionary();
        std::string word;
        for (size_t i = 0; i <= size; ++i) {
            char c = i < size ? static_cast<char>(data[i]) : '\n';
            if (c == '\n' || c == '\r' || word.size() == 4) {
                if (word.size() >= 3) qlx::check_word(word.c_str());
                word.clear();
            } else {
                word += c;
            }
        }
    });
    qlxtest::reset_platform(qlx::reset_game_state);
    return 0;
}
