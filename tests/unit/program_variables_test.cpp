// The programs' variables: defined through QLX_VAR, they keep the type they
// are declared with and go back to their starting values at one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"

namespace probe {

// The variables cover a scalar, arrays of structs and of volatile bytes, a two-dimensional array,
// a pointer to pointer and a function pointer. One test overwrites them and checks a single reset
// call; the other looks each up in the registry.
QLX_VAR(int16_t, counter, 7);
QLX_VAR(RGB[4], colours, {{1, 2, 3}, {4, 5, 6}});
QLX_VAR(volatile uint8_t[3], flags, {});
QLX_VAR(char[2][3], words, {"ab", "c"});
QLX_VAR(uint8_t**, table, nullptr);
QLX_VAR(void (*)(), hook, nullptr);

} // namespace probe

namespace {

// decltype of a bare name yields its declared type, so a lost volatile or array extent stops the
// build.
static_assert(std::is_same_v<decltype(probe::counter), int16_t>);
static_assert(std::is_same_v<decltype(probe::colours), RGB[4]>);
static_assert(std::is_same_v<decltype(probe::flags), volatile uint8_t[3]>);
static_assert(std::is_same_v<decltype(probe::words), char[2][3]>);
static_assert(std::is_same_v<decltype(probe::table), uint8_t**>);

const plat::ProgramVariable* find(const std::string& name)
{
    // The registry may hold a variable of the same name from another source file, so the defining
    // file must match too.
    for (const plat::ProgramVariable* v : plat::program_variables())
        if (name == v->name() && std::string(v->file()).find("program_variables_test") != std::string::npos) return v;
    return nullptr;
}

TEST(ProgramVariables, EveryVariableGoesBackToItsStartingValueAtOneCall)
{
    uint8_t* column = nullptr;
    probe::counter = -3;
    // Element 3 has no initializer, so its starting value is all zeros.
    probe::colours[3] = RGB{9, 9, 9};
    probe::flags[1] = 1;
    // "xy" fills all three bytes; going back to "c" must also restore the terminator at index 1.
    std::strcpy(probe::words[1], "xy");
    probe::table = &column;
    probe::hook = [] {};

    plat::reset_program_variables();
    EXPECT_EQ(probe::counter, 7);
    EXPECT_EQ(probe::colours[1].g, 5);
    EXPECT_EQ(probe::colours[3].r, 0);
    EXPECT_EQ(probe::flags[1], 0);
    EXPECT_STREQ(probe::words[0], "ab");
    EXPECT_STREQ(probe::words[1], "c");
    EXPECT_EQ(probe::table, nullptr);
    EXPECT_EQ(probe::hook, nullptr);
}

TEST(ProgramVariables, TheRegistryKnowsEachByNameSizeAndKindInTheOrderDefined)
{
    const struct {
        const char* name;
        size_t size;
        bool addresses;
    } expected[] = {
        {"counter", 2, false}, {"colours", 12, false},         {"flags", 3, false},
        {"words", 6, false},   {"table", sizeof(void*), true}, {"hook", sizeof(void (*)()), true},
    };
    // Held by reference so that begin, end and the found positions belong to one container.
    const auto& all = plat::program_variables();
    auto last = all.begin();
    for (const auto& e : expected) {
        const plat::ProgramVariable* v = find(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->size(), e.size) << e.name;
        EXPECT_EQ(v->holds_addresses(), e.addresses) << e.name;
        const auto at = std::find(all.begin(), all.end(), v);
        // Other entries may lie between these; only their relative order is checked.
        EXPECT_TRUE(at >= last) << e.name << " out of order";
        last = at;
    }
    // The registry must point at the variable itself, not at a copy.
    EXPECT_EQ(find("counter")->bytes(), reinterpret_cast<const unsigned char*>(&probe::counter));
}

} // namespace
