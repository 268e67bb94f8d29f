// A dictionary file: the first of the 26 is the input, the others are small
// and valid.
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <string>

#include "game/dictionary.h"
#include "game/qlxplay.h"
#include "platform/fortify/fortify.h"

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
    qlxtest::reset_platform();
    fuzz::run([&] {
        qlx::worddata = static_cast<qlx::dictionary*>(Fortify_malloc(26 * sizeof(qlx::dictionary)));
        qlx::resetdictionary();
        qlx::load_dictionary();
        // Whatever the file held, the table holds only words of three or
        // four lower-case letters, at most MAXWORDS a record.
        for (int r = 0; r < 26; ++r) {
            const qlx::dictionary& d = qlx::worddata[r];
            if (d.numwords < 0 || d.numwords > qlx::MAXWORDS) std::abort();
            for (int w = 0; w < d.numwords; ++w) {
                size_t n = strnlen(d.word[w], 5);
                if (n < 3 || n > 4) std::abort();
                for (size_t i = 0; i < n; ++i)
                    if (d.word[w][i] < 'a' || d.word[w][i] > 'z') std::abort();
            }
        }
    });
    if (Fortify_CheckAllMemory() != 0) std::abort();
    qlxtest::reset_platform();
    return 0;
}
