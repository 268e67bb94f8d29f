#include "platform/runtime.h"

#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/dos/dos.h"
#include "platform/fortify/fortify.h"
#include "platform/timing.h"

namespace plat {

namespace {

std::vector<std::function<void()>>& end_hooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// Tears down what the program left running, latest registration first. A
// hook that fails does not keep the others from running.
void end_program()
{
    std::vector<std::function<void()>> hooks;
    hooks.swap(end_hooks());
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
    dos::normvideo();
    backend().text_restore();
    fortify::release_all();
    reset_timing();
}

} // namespace

void at_program_end(std::function<void()> fn)
{
    if (fn) end_hooks().push_back(std::move(fn));
}

int run_program(ProgramMain main_fn, int argc, char** argv)
{
    int code = 0;
    try {
        code = main_fn(argc, argv);
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (...) {
        end_program();
        throw;
    }
    end_program();
    return code;
}

} // namespace plat
