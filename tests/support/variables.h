// The programs' registered variables (platform/program_variables.h) as
// tests use them: some set back alone, and all of them followed through a
// run, so that two runs that should be the same can say where they part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qlxtest {

// Sets back the variables one source file defines ("game/keyb.cpp"), the
// others left as they are.
void reset_variables_of(const std::string& source);

// "game/state.cpp: playerlevel", of the registered variable at index i of
// plat::program_variables().
std::string variable_name(size_t i);

// A run's registered variables at each of its moments (each present, say),
// kept as the changes from one moment to the next: record() at every moment
// of the first run, then compare() at every moment of the replay, which
// reports the first moment and the first variable in which the two differ.
// A variable that holds addresses counts only for which of them are null:
// the addresses themselves differ from run to run.
class VariableTrace {
public:
    void record();
    void compare();
    // Empty when the replay compared so far is the same and has come to
    // the first run's end; otherwise the first difference.
    std::string difference() const;
    size_t moments() const { return moments_.size(); }

private:
    using Values = std::vector<std::vector<unsigned char>>;
    struct Change {
        uint32_t variable;
        std::vector<unsigned char> value;
    };
    Values last_;                              // the values at the last moment recorded
    std::vector<std::vector<Change>> moments_; // what changed at each moment
    Values replayed_;                          // the first run's values at the moment compared
    size_t compared_ = 0;
    std::string difference_;
};

} // namespace qlxtest
