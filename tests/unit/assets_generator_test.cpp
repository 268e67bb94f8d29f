// The data generator gives byte-identical files on every run: the data, its
// manifest, and the icons.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/gen/sha256.h"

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

// What sha256sum prints for every file of dir: "DIGEST  NAME" lines.
std::string sha256sum_of(const fs::path& dir)
{
    const std::string cmd = "cd '" + dir.string() + "' && sha256sum -- *";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return "\n" + out;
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
    // The manifest names every other file of the data folder, one a line
    // with its size and the digest sha256sum gives for it.
    ASSERT_TRUE(a.count("MANIFEST"));
    const std::string digests = sha256sum_of(base / "a" / "data");
    std::string listed(a.at("MANIFEST").begin(), a.at("MANIFEST").end()), expected;
    for (const auto& [name, bytes] : a) {
        if (name == "MANIFEST") continue;
        const size_t at = digests.find("  " + name + "\n");
        ASSERT_NE(at, std::string::npos) << name << " has no digest";
        ASSERT_GE(at, 64u);
        expected += name + " " + std::to_string(bytes.size()) + " " + digests.substr(at - 64, 64) + "\n";
    }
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

// The manifest's digests: the standard test messages, which end on either
// side of a block's last room for the length.
TEST(AssetsManifest, Sha256OfTheStandardMessages)
{
    const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const struct {
        std::vector<uint8_t> message;
        const char* digest;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
               "opqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::vector<uint8_t>(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(qgen::sha256_hex(c.message), c.digest) << c.message.size() << " bytes";
}

} // namespace
