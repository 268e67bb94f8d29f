// The registry of the programs' variables and their reset.
#include "platform/program_variables.h"

#include <cstring>

namespace plat {

namespace {

std::vector<const ProgramVariable*>& registry()
{
    static std::vector<const ProgramVariable*> variables;
    return variables;
}

} // namespace

// Registered during the static initialisation, when the variable already
// holds the value it was defined with.
ProgramVariable::ProgramVariable(const char* file, const char* name, void* address, size_t size, bool holds_addresses)
    : file_(file), name_(name), address_(address), size_(size), holds_addresses_(holds_addresses),
      start_(new unsigned char[size])
{
    std::memcpy(start_.get(), address, size);
    registry().push_back(this);
}

void ProgramVariable::reset() const { std::memcpy(address_, start_.get(), size_); }

void reset_program_variables()
{
    for (const ProgramVariable* v : registry()) v->reset();
}

const std::vector<const ProgramVariable*>& program_variables() { return registry(); }

} // namespace plat
