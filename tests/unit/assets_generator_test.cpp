// The data generator gives byte-identical files on every run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The generator sits beside the data folder, in the build's tools/.
const fs::path GENERATOR = fs::path(QLX_DATA_DIR).parent_path() / "tools" / "qlxgen";

int run_generator(const fs::path& out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl(GENERATOR.c_str(), GENERATOR.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::vector<char>> contents(const fs::path& dir)
{
    std::map<std::string, std::vector<char>> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        files[e.path().filename().string()] = {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    return files;
}

TEST(AssetsGenerator, TwoRunsGiveIdenticalFiles)
{
    ASSERT_TRUE(fs::exists(GENERATOR)) << GENERATOR;
    const fs::path base = fs::temp_directory_path() / ("qlxgen-test-" + std::to_string(getpid()));
    fs::remove_all(base);
    ASSERT_EQ(run_generator(base / "a"), 0);
    ASSERT_EQ(run_generator(base / "b"), 0);
    const auto a = contents(base / "a"), b = contents(base / "b");
    EXPECT_GT(a.size(), 80u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_TRUE(bytes == it->second) << name << " differs between runs";
    }
    // The build's own data came from the same generator.
    for (const auto& [name, bytes] : a) {
        std::ifstream f(fs::path(QLX_DATA_DIR) / name, std::ios::binary);
        const std::vector<char> built{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(built == bytes) << name << " in the build's data folder differs";
    }
    fs::remove_all(base);
}

} // namespace
