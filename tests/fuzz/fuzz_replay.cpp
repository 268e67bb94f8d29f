// Recordings, which players share: each input is read as a recording as it
// stands, and again with its length and checksum made right (so that the
// fuzzer gets past them into the sections), and taken as the items of a
// game alone; what reads is played through the game program on the shipped
// data until it ends or parts from the recording. Nothing may crash, hang
// or write to disk.
#include "tests/fuzz/fuzz_support.h"

#include <filesystem>
#include <vector>

#include "backend/headless/headless.h"
#include "game/qlxplay.h"
#include "platform/replay/format.h"
#include "platform/replay/replay.h"

namespace {

namespace fs = std::filesystem;

// The shipped data, linked into the work folder once.
void link_data()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (const auto& f : fs::directory_iterator(QLX_DATA_DIR))
        if (f.is_regular_file()) fs::create_symlink(f.path(), f.path().filename());
}

void play(const plat::replay::Recording& rec)
{
    qlxtest::reset_platform();
    headless::reset();
    headless::set_audio_render(false);
    plat::replay::play_next_run(rec, {});
    char name[] = "QLXPLAY";
    char* argv[] = {name, nullptr};
    fuzz::run([&] { plat::run_program(qlx::qlxplay_main, 1, argv); });
    qlxtest::reset_platform();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    link_data();
    plat::replay::decode(data, size);

    // The input as a recording's items alone, the rest of it as a game's.
    plat::replay::Recording items;
    items.args = {"play"};
    items.start_ms = 1'767'225'600'000;
    items.end.steps = 1'000'000;
    items.stream.assign(data, data + size);
    if (plat::replay::stream_is_sound(items)) play(items);

    // Magic, version and flags as they are; the length and the checksum right.
    if (size < 16) return 0;
    std::vector<uint8_t> fixed(data, data + size);
    const uint32_t body = static_cast<uint32_t>(size - 16);
    for (int i = 0; i < 4; ++i) fixed[8 + i] = static_cast<uint8_t>(body >> (8 * i));
    const uint32_t crc = plat::replay::crc32(fixed.data(), size - 4);
    for (int i = 0; i < 4; ++i) fixed[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    const plat::replay::Decoded d = plat::replay::decode(fixed.data(), fixed.size());
    if (getenv("QLXDBG")) fprintf(stderr, "refusal %d %s\n", int(d.refusal), d.why.c_str());
    if (d.refusal == plat::replay::Refusal::none) play(d.rec);
    return 0;
}
