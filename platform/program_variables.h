// Program-wide variables that reset themselves. Every variable of the
// programs (game/, launcher/, credits/, message/, settings/) is defined
// through QLX_VAR with its value at program start:
//
//     QLX_VAR(int16_t, col, 0);
//     QLX_VAR(RGB[256], pcxpal, {});
//     QLX_VAR(volatile uint8_t, KeyBdFlags, 0);
//
// Each is the plain variable its declaration says (extern int16_t col;
// extern RGB pcxpal[256];), and is registered with its starting value, so
// that one call, plat::reset_program_variables(), sets every variable of
// every program linked in back to it: one process can run program after
// program. A writable variable of a program defined any other way fails
// the test style_variables (tests/style/check_variables.sh). Tables that
// never change are const and need no form.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace plat {

// One registered variable: where it is, its size and its starting value.
class ProgramVariable {
public:
    template <class T>
    ProgramVariable(const char* file, const char* name, T& variable)
        : ProgramVariable(file, name, const_cast<void*>(static_cast<const volatile void*>(&variable)), sizeof(T),
                          std::is_pointer_v<std::remove_all_extents_t<T>>)
    {
        static_assert(std::is_trivially_copyable_v<std::remove_cv_t<std::remove_all_extents_t<T>>>,
                      "a program variable is plain data, reset by copying its starting value back");
    }
    ProgramVariable(const ProgramVariable&) = delete;
    ProgramVariable& operator=(const ProgramVariable&) = delete;

    const char* file() const { return file_; } // the source file that defines it
    const char* name() const { return name_; }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(address_); }
    size_t size() const { return size_; }
    // It holds addresses (a pointer, or an array of them), which differ from
    // run to run: only whether each is null means the same in another run.
    bool holds_addresses() const { return holds_addresses_; }
    void reset() const;

private:
    ProgramVariable(const char* file, const char* name, void* address, size_t size, bool holds_addresses);

    const char* file_;
    const char* name_;
    void* address_;
    size_t size_;
    bool holds_addresses_;
    std::unique_ptr<unsigned char[]> start_;
};

// Every registered variable back to its value at program start.
void reset_program_variables();

// The registered variables, in the order they were defined (within a file,
// top to bottom).
const std::vector<const ProgramVariable*>& program_variables();

} // namespace plat

// Defines the program-wide variable name of the given type (an array type
// for an array: RGB[256]) with its starting value, and registers it.
#define QLX_VAR(type, name, ...)                                                                                       \
    std::type_identity_t<type> name = __VA_ARGS__;                                                                     \
    static const ::plat::ProgramVariable qlxvar_##name { __FILE__, #name, name }
