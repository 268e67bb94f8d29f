// The data generator gives byte-identical files on every run: the data, its
// manifest, and the icons.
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

// Data into out/data and icons into out/icons, without previews.
int run_generator(const fs::path& out)
{
    const std::string data = out / "data", icons = out / "icons";
    const pid_t pid = fork();
    if (pid == 0) {
        execl(GENERATOR.c_str(), GENERATOR.c_str(), data.c_str(), "", icons.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file under dir by its path inside it.
std::map<std::string, std::vector<char>> contents(const fs::path& dir)
{
    std::map<std::string, std::vector<char>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        files[fs::relative(e.path(), dir).string()] = {std::istreambuf_iterator<char>(f),
                                                       std::istreambuf_iterator<char>()};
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
    const auto a = contents(base / "a" / "data"), b = contents(base / "b" / "data");
    EXPECT_GT(a.size(), 80u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_TRUE(bytes == it->second) << name << " differs between runs";
    }
    // The manifest names every other file of the data folder, one a line.
    ASSERT_TRUE(a.count("MANIFEST"));
    std::string listed(a.at("MANIFEST").begin(), a.at("MANIFEST").end()), expected;
    for (const auto& [name, bytes] : a)
        if (name != "MANIFEST") expected += name + "\n";
    EXPECT_EQ(listed, expected);
    const auto ia = contents(base / "a" / "icons"), ib = contents(base / "b" / "icons");
    EXPECT_EQ(ia.size(), 8u) << "seven PNG sizes and the SVG";
    EXPECT_TRUE(ia == ib) << "the icons differ between runs";
    // The build's own data came from the same generator.
    for (const auto& [name, bytes] : a) {
        std::ifstream f(fs::path(QLX_DATA_DIR) / name, std::ios::binary);
        const std::vector<char> built{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(built == bytes) << name << " in the build's data folder differs";
    }
    fs::remove_all(base);
}

} // namespace
