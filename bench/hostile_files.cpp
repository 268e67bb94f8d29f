// The game's files against hostile neighbours and killed savers, as
// figures (run as root: the links are planted by nobody):
//
//   build/bench/hostile_files links          planted links in shared folders
//   build/bench/hostile_files race [ROUNDS]  eight savers at once, 40 scores each
//   build/bench/hostile_files kill [SECONDS] savers killed (SIGKILL) at random
//   build/bench/hostile_files term [SECONDS] saving programs sent SIGTERM at random
//
// Each prints what it counted. Only the routines the programs call are
// used (the high-score save, the settings writer, the replace of
// window.state), through the headless backend.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/qlxh.h"
#include "platform/dos/dos.h"
#include "platform/dos/files.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary);
    out << s;
}

fs::path fresh_dir(const char* what)
{
    std::string t = (fs::temp_directory_path() / (std::string("qlx-hostile-") + what + "-XXXXXX")).string();
    if (::mkdtemp(t.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return t;
}

pid_t fork_do(const std::function<void()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        std::fflush(nullptr);
        ::_exit(0);
    }
    return pid;
}

int wait_status(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The files beside of named after it: a replace's new files
// ("high.dat.XXXXXX" or "high.dat.new-XXXXXX").
int count_temps(const fs::path& dir, const std::string& of)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        n += name.size() > of.size() && name.compare(0, of.size() + 1, of + ".") == 0;
    }
    return n;
}

std::vector<uint32_t> scores_in(const fs::path& file)
{
    const std::string b = read_all(file);
    std::vector<uint32_t> s;
    if (b.size() != 190) return s;
    for (int i = 0; i < 10; ++i) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[110 + 4 * i + k]);
        s.push_back(v);
    }
    return s;
}

// ---- planted links ---------------------------------------------------------

const char* settings_file = "quillax.cfg";
int write_settings(int, char**)
{
    savesettings(settings_file, 1, 1, 2);
    return 0;
}

// The save a game, the launcher or the window makes of file, as root, in dir.
void save_as_root(const std::string& file, const fs::path& dir, bool& read_victim)
{
    const fs::path flag = dir.parent_path() / "read-victim";
    const pid_t pid = fork_do([&] {
        fs::current_path(dir);
        if (file == "high.dat") {
            plat::reset_program_variables();
            qlx::loadhighscorelist();
            if (std::strncmp(qlx::names[0], "VICTIM", 6) == 0) write_all(flag, "1");
            qlx::savehighscoreentry("ROOT", 1000, 1, 1);
        } else if (file == "quillax.cfg") {
            plat::run_program(write_settings, 1, nullptr);
        } else {
            const std::string text = "width=1280\nheight=960\nscale=2\nfullscreen=0\n";
            dos::replace_file("window.state", text.data(), text.size());
        }
    });
    wait_status(pid);
    read_victim = fs::exists(flag);
}

bool set_protected_symlinks(int v)
{
    std::ofstream out("/proc/sys/fs/protected_symlinks");
    out << v;
    out.close();
    return out.good();
}

int get_protected_symlinks()
{
    std::ifstream in("/proc/sys/fs/protected_symlinks");
    int v = -1;
    in >> v;
    return v;
}

int links()
{
    if (::geteuid() != 0) {
        std::printf("links: needs root (the links are planted by nobody)\n");
        return 0;
    }
    const int original = get_protected_symlinks();
    std::vector<int> settings;
    for (int v : {0, 1})
        if (set_protected_symlinks(v) && get_protected_symlinks() == v) settings.push_back(v);
    if (settings.empty()) settings.push_back(original);
    set_protected_symlinks(original);

    int cases = 0, overwritten = 0, reads = 0, read_victim_count = 0;
    for (const std::string file : {"high.dat", "quillax.cfg", "window.state"}) {
        for (const mode_t mode : {01777, 0777}) {
            for (int ps : settings) {
                const fs::path base = fresh_dir("links");
                fs::permissions(base, static_cast<fs::perms>(0755));
                const std::string victim_text = "VICTIM " + std::string(300, 'v') + "\n";
                write_all(base / "victim", victim_text);
                fs::permissions(base / "victim", static_cast<fs::perms>(0644));
                const fs::path shared = base / "shared";
                fs::create_directory(shared);
                ::chmod(shared.c_str(), mode);
                // Planted by nobody.
                wait_status(fork_do([&] {
                    if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(1);
                    (void)::symlink((base / "victim").c_str(), (shared / file).c_str());
                }));
                set_protected_symlinks(ps);
                bool read_victim = false;
                save_as_root(file, shared, read_victim);
                set_protected_symlinks(original);
                const bool hit = read_all(base / "victim") != victim_text;
                ++cases;
                overwritten += hit;
                if (file == "high.dat") {
                    ++reads;
                    read_victim_count += read_victim;
                }
                std::printf("  %-12s %s protected_symlinks=%d: victim %s%s\n", file.c_str(),
                            mode == 01777 ? "1777" : "0777", ps, hit ? "OVERWRITTEN" : "kept",
                            file == "high.dat" ? (read_victim ? ", read as the table" : ", not read") : "");
                fs::remove_all(base);
            }
        }
    }
    std::printf("links: victim overwritten in %d of %d cases; read as the table in %d of %d\n", overwritten, cases,
                read_victim_count, reads);
    return 0;
}

// ---- concurrent savers -----------------------------------------------------

int race(int rounds)
{
    constexpr int SAVERS = 8, SCORES = 40;
    int lost_rounds = 0;
    for (int round = 0; round < rounds; ++round) {
        const fs::path dir = fresh_dir("race");
        int gate[2];
        if (::pipe(gate) != 0) return 2;
        std::vector<pid_t> pids;
        for (int s = 1; s <= SAVERS; ++s) {
            pids.push_back(fork_do([&, s] {
                ::close(gate[1]);
                char c;
                (void)!::read(gate[0], &c, 1); // all start together
                fs::current_path(dir);
                plat::reset_program_variables();
                qlx::loadhighscorelist();
                const std::string name = "S" + std::to_string(s);
                for (int k = 0; k < SCORES; ++k)
                    qlx::savehighscoreentry(name.c_str(), static_cast<uint32_t>(s) * 1000000 + 8 * k, 1, 1);
            }));
        }
        ::close(gate[0]);
        ::close(gate[1]);
        for (pid_t p : pids) wait_status(p);
        std::vector<uint32_t> best;
        for (int k = SCORES - 1; k >= SCORES - 10; --k) best.push_back(SAVERS * 1000000 + 8 * k);
        const std::vector<uint32_t> got = scores_in(dir / "high.dat");
        if (got != best) {
            ++lost_rounds;
            std::printf("  round %d: table", round + 1);
            for (uint32_t v : got) std::printf(" %u", v);
            std::printf("\n");
        }
        fs::remove_all(dir);
    }
    std::printf("race: the table was not the ten best saved in %d of %d rounds\n", lost_rounds, rounds);
    return 0;
}

// ---- killed savers ---------------------------------------------------------

pid_t start_saver(const fs::path& dir, const char* name, uint32_t first)
{
    return fork_do([=] {
        fs::current_path(dir);
        plat::reset_program_variables();
        qlx::loadhighscorelist();
        for (uint32_t k = 0;; ++k) qlx::savehighscoreentry(name, first + 2 * k, 1, 1);
    });
}

int kill_savers(int seconds)
{
    const fs::path dir = fresh_dir("kill");
    std::mt19937 rng(12);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    uint32_t first = 1;
    int kills = 0;
    while (Clock::now() < end) {
        const pid_t a = start_saver(dir, "ANN", first);
        const pid_t b = start_saver(dir, "BOB", first + 1);
        first += 100000;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        ::kill(a, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        ::kill(b, SIGKILL);
        wait_status(a);
        wait_status(b);
        kills += 2;
    }
    const int left = count_temps(dir, "high.dat");
    wait_status(fork_do([&] {
        fs::current_path(dir);
        plat::reset_program_variables();
        qlx::loadhighscorelist();
        qlx::savehighscoreentry("NEXT", 4000000000u, 1, 1); // one that ranks: saved
    }));
    const int after = count_temps(dir, "high.dat");
    std::printf("kill: %d savers killed in %d s left %d temporary files of high.dat; %d after the next save\n", kills,
                seconds, left, after);
    fs::remove_all(dir);
    return 0;
}

// ---- SIGTERM ---------------------------------------------------------------

int ready_fd = -1;
int saving_program(int, char**)
{
    plat::reset_program_variables();
    qlx::loadhighscorelist();
    (void)!::write(ready_fd, "r", 1); // running
    for (uint32_t k = 0;; ++k) {
        qlx::savehighscoreentry("TERM", k, 1, 1);
        savesettings("quillax2.cfg", 0, 1, static_cast<int16_t>(k % 4));
        dos::kbhit();
    }
}

int term_savers(int seconds)
{
    const fs::path dir = fresh_dir("term");
    std::mt19937 rng(7);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    int sent = 0, strays = 0, clean_ends = 0, killed = 0;
    while (Clock::now() < end) {
        int ready[2];
        if (::pipe(ready) != 0) return 2;
        const pid_t p = fork_do([&] {
            ::close(ready[0]);
            ready_fd = ready[1];
            fs::current_path(dir);
            char name[] = "QLXPLAY";
            char* argv[] = {name, nullptr};
            ::_exit(plat::run_program(saving_program, 1, argv));
        });
        ::close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1); // signalled once it runs, in the middle of its saves
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(p, SIGTERM);
        const int status = wait_status(p);
        ++sent;
        clean_ends += WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM;
        killed += WIFSIGNALED(status);
        const int left = count_temps(dir, "high.dat") + count_temps(dir, "quillax2.cfg");
        if (left > 0) {
            ++strays;
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name != "high.dat" && name != "quillax2.cfg") fs::remove(e.path());
            }
        }
    }
    std::printf("term: %d saving programs sent SIGTERM: %d left a temporary file; %d ended with exit code %d, %d died "
                "of the signal\n",
                sent, strays, clean_ends, 128 + SIGTERM, killed);
    fs::remove_all(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "links") return links();
    if (what == "race") return race(n > 0 ? n : 10);
    if (what == "kill") return kill_savers(n > 0 ? n : 20);
    if (what == "term") return term_savers(n > 0 ? n : 10);
    std::fprintf(stderr, "usage: hostile_files links | race [ROUNDS] | kill [SECONDS] | term [SECONDS]\n");
    return 2;
}
