/*
 * Follows registered variables through two runs and picks them out by the ending of their source
 * path. value_of gives the form in which values are kept, and holds checks a variable against that
 * form directly, so the two must change together. record stores what changed since the moment
 * before; compare adds those changes up again, one moment a call, so a trace serves a single
 * replay.
 */
#include "tests/support/variables.h"

#include <cstring>
#include <sstream>

#include "platform/program_variables.h"

namespace qlxtest {

namespace {

// The match must start at a folder boundary: "game/keyb.cpp" fits "/src/game/keyb.cpp" but not
// "/src/minigame/keyb.cpp".
bool defined_in(const plat::ProgramVariable& v, const std::string& source)
{
    const std::string file = v.file();
    return file.size() >= source.size() && file.compare(file.size() - source.size(), source.size(), source) == 0 &&
           (file.size() == source.size() || file[file.size() - source.size() - 1] == '/');
}

std::vector<unsigned char> value_of(const plat::ProgramVariable& v)
{
    if (!v.holds_addresses()) return {v.bytes(), v.bytes() + v.size()};
    // One entry for each pointer-sized piece, 1 when it is not null. A shorter piece at the end
    // counts too: with 8-byte pointers, 20 bytes give 3 entries.
    std::vector<unsigned char> nulls;
    for (size_t at = 0; at < v.size(); at += sizeof(void*)) {
        bool null = true;
        for (size_t k = at; k < at + sizeof(void*) && k < v.size(); ++k) null = null && v.bytes()[k] == 0;
        nulls.push_back(null ? 0 : 1);
    }
    return nulls;
}

// Whether v holds value now (as value_of gives it), without making a copy:
// this runs for every variable at every moment of a traced run.
bool holds(const plat::ProgramVariable& v, const std::vector<unsigned char>& value)
{
    if (!v.holds_addresses()) return value.size() == v.size() && std::memcmp(value.data(), v.bytes(), v.size()) == 0;
    if (value.size() != (v.size() + sizeof(void*) - 1) / sizeof(void*)) return false;
    for (size_t at = 0, i = 0; at < v.size(); at += sizeof(void*), ++i) {
        bool null = true;
        for (size_t k = at; k < at + sizeof(void*) && k < v.size(); ++k) null = null && v.bytes()[k] == 0;
        if (value[i] != (null ? 0 : 1)) return false;
    }
    return true;
}

std::string shown(const std::vector<unsigned char>& bytes)
{
    std::ostringstream s;
    s << std::hex;
    // Without the int the stream would print characters instead of numbers.
    for (size_t i = 0; i < bytes.size() && i < 16; ++i) s << (i ? " " : "") << int{bytes[i]};
    if (bytes.size() > 16) s << " ...";
    return s.str();
}

// Where two values of a variable differ: "from byte 3 of 4 (hex): 0 vs 1".
std::string where(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // For a variable that holds addresses, i counts pointers and not bytes, as value_of made the
    // entries.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::ostringstream s;
    s << "from byte " << i << " of " << a.size() << " (hex): " << shown({a.begin() + i, a.end()}) << " vs "
      << shown({b.begin() + i, b.end()});
    return s.str();
}

} // namespace

void reset_variables_of(const std::string& source)
{
    for (const plat::ProgramVariable* v : plat::program_variables())
        if (defined_in(*v, source)) v->reset();
}

std::string variable_name(size_t i)
{
    const plat::ProgramVariable& v = *plat::program_variables().at(i);
    std::string file = v.file();
    // The folder and the file: "game/state.cpp".
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // "/src/game/state.cpp" is cut to "game/state.cpp", while "game/state.cpp" has no earlier
        // slash and stays whole.
        const size_t before = file.rfind('/', slash - 1);
        if (before != std::string::npos) file = file.substr(before + 1);
    }
    return file + ": " + v.name();
}

void VariableTrace::record()
{
    const auto& all = plat::program_variables();
    last_.resize(all.size());
    std::vector<Change> changes;
    for (size_t i = 0; i < all.size(); ++i) {
        // The first moment stores every variable, the base that compare builds on. A later moment
        // without changes still gets its empty list, or the moments of the two runs would not line
        // up.
        if (moments_.empty() || !holds(*all[i], last_[i])) {
            last_[i] = value_of(*all[i]);
            changes.push_back({static_cast<uint32_t>(i), last_[i]});
        }
    }
    moments_.push_back(std::move(changes));
}

void VariableTrace::compare()
{
    if (!difference_.empty()) return;
    if (compared_ >= moments_.size()) {
        difference_ = "the replay goes on past the first run's " + std::to_string(moments_.size()) + " moments";
        return;
    }
    const auto& all = plat::program_variables();
    replayed_.resize(all.size());
    // With A=1, B=2 stored at moment 0 and only B=3 at moment 1, replayed_ holds A=1, B=3 after
    // the second call.
    for (const Change& c : moments_[compared_]) replayed_.at(c.variable) = c.value;
    // Goes through all variables, as the replay may change one that the first run left alone.
    for (size_t i = 0; i < all.size(); ++i) {
        if (!holds(*all[i], replayed_[i])) {
            difference_ = variable_name(i) + " differs at moment " + std::to_string(compared_) + " " +
                          where(replayed_[i], value_of(*all[i])) + " (first run vs replay)";
            return;
        }
    }
    ++compared_;
}

std::string VariableTrace::difference() const
{
    if (!difference_.empty() || compared_ == moments_.size()) return difference_;
    return "the replay ended after " + std::to_string(compared_) + " of the first run's " +
           std::to_string(moments_.size()) + " moments";
}

} // namespace qlxtest
