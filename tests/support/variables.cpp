#include "tests/support/variables.h"

#include <sstream>

#include "platform/program_variables.h"

namespace qlxtest {

namespace {

bool defined_in(const plat::ProgramVariable& v, const std::string& source)
{
    const std::string file = v.file();
    return file.size() >= source.size() && file.compare(file.size() - source.size(), source.size(), source) == 0 &&
           (file.size() == source.size() || file[file.size() - source.size() - 1] == '/');
}

std::vector<unsigned char> value_of(const plat::ProgramVariable& v)
{
    if (!v.holds_addresses()) return {v.bytes(), v.bytes() + v.size()};
    std::vector<unsigned char> nulls;
    for (size_t at = 0; at < v.size(); at += sizeof(void*)) {
        bool null = true;
        for (size_t k = at; k < at + sizeof(void*) && k < v.size(); ++k) null = null && v.bytes()[k] == 0;
        nulls.push_back(null ? 0 : 1);
    }
    return nulls;
}

std::string shown(const std::vector<unsigned char>& bytes)
{
    std::ostringstream s;
    s << std::hex;
    for (size_t i = 0; i < bytes.size() && i < 16; ++i) s << (i ? " " : "") << int{bytes[i]};
    if (bytes.size() > 16) s << " ...";
    return s.str();
}

// The first byte in which two values differ, as "byte 3: 0 vs 1".
std::string where(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    std::ostringstream s;
    s << "at byte " << i << " of " << a.size() << ": " << shown({a.begin() + i, a.end()}) << " vs "
      << shown({b.begin() + i, b.end()});
    return s.str();
}

} // namespace

void reset_variables_of(const std::string& source)
{
    for (const plat::ProgramVariable* v : plat::program_variables())
        if (defined_in(*v, source)) v->reset();
}

Values variable_values()
{
    Values values;
    for (const plat::ProgramVariable* v : plat::program_variables()) values.push_back(value_of(*v));
    return values;
}

std::string variable_name(size_t i)
{
    const plat::ProgramVariable& v = *plat::program_variables().at(i);
    std::string file = v.file();
    // The folder and the file: "game/state.cpp".
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const size_t before = file.rfind('/', slash - 1);
        if (before != std::string::npos) file = file.substr(before + 1);
    }
    return file + ": " + v.name();
}

void VariableTrace::record()
{
    Values now = variable_values();
    std::vector<Change> changes;
    for (size_t i = 0; i < now.size(); ++i)
        if (i >= last_.size() || now[i] != last_[i]) changes.push_back({static_cast<uint32_t>(i), now[i]});
    moments_.push_back(std::move(changes));
    last_ = std::move(now);
}

void VariableTrace::compare()
{
    if (!difference_.empty()) return;
    const Values now = variable_values();
    if (compared_ >= moments_.size()) {
        difference_ = "the replay goes on past the first run's " + std::to_string(moments_.size()) + " moments";
        return;
    }
    replayed_.resize(now.size());
    for (const Change& c : moments_[compared_]) replayed_.at(c.variable) = c.value;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] != replayed_[i]) {
            difference_ = variable_name(i) + " differs at moment " + std::to_string(compared_) + " " +
                          where(replayed_[i], now[i]) + " (first run vs replay)";
            return;
        }
    }
    ++compared_;
}

} // namespace qlxtest
