/*
 * Programs run inside the test's own process, so the working directory and the platform's state
 * are shared and runs must follow one another. run_main makes and seeds a folder, resets the
 * platform, enters the folder and calls the program; what the program throws ends up in the
 * RunResult. The printed text is collected before the second reset, and failures are reported
 * last.
 */
#include "tests/support/program_runner.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "backend/headless/headless.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/fortify/fortify.h"
#include "platform/gfx/gfx.h"
#include "platform/program_variables.h"
#include "platform/sound/sound.h"
#include "platform/timing.h"

namespace fs = std::filesystem;

namespace qlxtest {

namespace {

// Changes the working directory for as long as it lives.
class WorkingDir {
public:
    explicit WorkingDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingDir()
    {
        // An exception leaving a destructor ends the process, so a folder that cannot be entered
        // again is passed over in silence.
        std::error_code ec;
        fs::current_path(saved_, ec);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

private:
    fs::path saved_;
};

std::string test_name()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "run";
    // Keeps the name a single path component: "Sizes/Load.Reads/0" of a parameterised test becomes
    // "Sizes_Load.Reads_0".
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) c = '_';
    return name;
}

// The sources apply in order: a file of o.files replaces a seeded one of the same name, and
// o.prepare has the last word. Folders inside seed_dir are skipped.
void seed(const fs::path& dir, const RunOptions& o)
{
    if (!o.seed_dir.empty()) {
        for (const auto& entry : fs::directory_iterator(o.seed_dir)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            const bool copy =
                !o.link_seed || std::find(o.copy_anyway.begin(), o.copy_anyway.end(), name) != o.copy_anyway.end();
            if (copy)
                fs::copy_file(entry.path(), dir / name, fs::copy_options::overwrite_existing);
            else
                fs::create_symlink(fs::absolute(entry.path()), dir / name);
        }
    }
    for (const auto& [name, bytes] : o.files) {
        std::error_code ec;
        fs::remove(dir / name, ec); // never write through a link into the seed folder
        std::ofstream f(dir / name, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (o.prepare) o.prepare(dir);
}

} // namespace

void reset_platform()
{
    sound::shutdown();
    gfx::reset();
    fortify::release_all();
    fortify::fail_next_allocations(0);
    dos::fail_next_writes(0);
    dos::unlock_file();
    dos::reset_runtime();
    gfx::set_display_memory_kb(1024); // the card of a test that asks for no other
    plat::reset_timing();
    plat::reset_program_variables();
}

fs::path make_temp_dir(const std::string& stem)
{
    fs::path base = fs::path(::testing::TempDir()) / ("qlx-" + test_name() + "-" + stem + "-XXXXXX");
    std::string templ = base.string();
    // mkdtemp overwrites the six X's in place with a unique ending, so templ must be writable, and
    // two calls in one test get different folders.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder " + templ);
    return fs::path(templ);
}

std::string read_file(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

RunResult run_main(plat::ProgramMain main_fn, const RunOptions& options)
{
    RunResult r;
    r.dir = make_temp_dir();
    seed(r.dir, options);
    // Undoes settings made before run_main or in prepare: display memory set to 512 is back at
    // 1024 when main_fn starts, so such a choice belongs inside main_fn.
    reset_platform();
    headless::clear_stdout();

    std::vector<std::string> args;
    args.push_back(options.program_name);
    args.insert(args.end(), options.args.begin(), options.args.end());
    // argv points into the strings of args, so args must not grow from here on. With options.args
    // {"p"} the program gets argc 2 and argv {"PROGRAM", "p", nullptr}.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    {
        WorkingDir in(r.dir);
        // exit_code keeps its -1 if the program throws, as the assignment never happens.
        try {
            r.exit_code = plat::run_program(main_fn, static_cast<int>(args.size()), argv.data());
        } catch (const headless::TimeLimitExceeded& e) {
            r.time_limit_hit = true;
            r.error = e.what();
        } catch (const std::exception& e) {
            r.error = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            r.error = "uncaught exception";
        }
    }
    r.out = headless::stdout_text();
    {
        // A run stopped at the time limit leaves the clock past it: let the
        // tidying up wait if it must.
        const uint64_t limit = headless::time_limit_ms();
        if (r.time_limit_hit) headless::set_time_limit_ms(headless::now_ms() + 60'000);
        reset_platform();
        headless::set_time_limit_ms(limit);
    }

    // Clearing fail_on_time_limit silences the time limit alone; other exceptions still fail the
    // test. The failure is non-fatal, so the caller gets the result either way.
    if (r.time_limit_hit && options.fail_on_time_limit)
        ADD_FAILURE() << options.program_name << ": " << r.error << " (at virtual " << headless::now_ms()
                      << " ms; output so far:\n"
                      << r.out << ")";
    else if (!r.error.empty() && !r.time_limit_hit)
        ADD_FAILURE() << options.program_name << ": " << r.error;
    return r;
}

} // namespace qlxtest
