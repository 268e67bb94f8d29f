// MOD music: pieces loaded and rendered by libopenmpt inside the mixing
// callback; a piece that ends hands over to its chain in the same buffer.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/dos/files.h"
#include "platform/sound/kit.h"
#include "platform/sound/sound.h"

struct mod_impl {
    openmpt_module* module = nullptr;
    ~mod_impl()
    {
        if (module) openmpt_module_destroy(module);
    }
};

modpiece* mod_data = nullptr;
std::atomic<int> mod_volume{63};

namespace sound::detail {

namespace {

constexpr size_t kMaxModFile = 64u << 20;
// Gain of one step of mod_volume: 7 sits about 7 dB under the full level
// libopenmpt renders at, 63 about 12 dB over it.
constexpr float kModGainPerStep = 1.0f / 16.0f;
// Pieces in a row that may end at once before the chain is given up.
constexpr int kMaxEmptyHops = 8;

struct LoadedPiece {
    std::unique_ptr<modpiece> piece;
    std::unique_ptr<mod_impl> impl;
};
// Never destroyed: a mixer that did not come back may still play one.
std::vector<LoadedPiece>& loaded()
{
    static auto& l = *new std::vector<LoadedPiece>;
    return l;
}

modpiece* now_playing = nullptr; // callback and, under KitLock, the commands
int empty_hops = 0;              // pieces started since one last gave sound

void start(modpiece* p)
{
    openmpt_module* m = p->impl->module;
    const int repeat = p->repeatmusic;
    openmpt_module_set_repeat_count(m, repeat < 0 ? -1 : repeat);
    openmpt_module_set_position_seconds(m, 0.0);
    now_playing = p;
}

// Channels of a ProTracker-style file from its signature, 0 when it has none.
int protracker_channels(const uint8_t* sig)
{
    static const struct {
        const char* tag;
        int channels;
    } known[] = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"4CHN", 4}, {"6CHN", 6},
                 {"8CHN", 8}, {"FLT8", 8}, {"CD81", 8}, {"OKTA", 8}};
    for (const auto& k : known)
        if (std::memcmp(sig, k.tag, 4) == 0) return k.channels;
    if (sig[0] >= '1' && sig[0] <= '9' && sig[1] >= '0' && sig[1] <= '9' && sig[2] == 'C' && sig[3] == 'H')
        return (sig[0] - '0') * 10 + (sig[1] - '0');
    return 0;
}

// A ProTracker-style file shorter than its header says: patterns or
// samples missing.
bool protracker_cut_short(const std::vector<uint8_t>& f)
{
    if (f.size() < 1084) return false;
    const int channels = protracker_channels(f.data() + 1080);
    if (channels == 0) return false;
    int patterns = 0;
    for (int i = 0; i < 128; ++i) patterns = std::max(patterns, f[952 + i] + 1);
    size_t need = 1084 + static_cast<size_t>(patterns) * 64 * 4 * channels;
    for (int s = 0; s < 31; ++s) {
        const uint8_t* h = f.data() + 20 + 30 * s;
        need += 2 * static_cast<size_t>((h[22] << 8) | h[23]);
    }
    return f.size() < need;
}

} // namespace

void mix_mod(float* buf, int frames, int rate)
{
    if (!now_playing) return;
    static float part[kMixBlock * 2];
    const float gain = std::clamp(mod_volume.load(std::memory_order_relaxed), 0, 63) * kModGainPerStep;
    while (frames > 0 && now_playing) {
        const size_t got = openmpt_module_read_interleaved_float_stereo(now_playing->impl->module, rate,
                                                                        static_cast<size_t>(frames), part);
        for (size_t i = 0; i < got * 2; ++i) buf[i] += part[i] * gain;
        buf += got * 2;
        frames -= static_cast<int>(got);
        if (got > 0) {
            empty_hops = 0;
            continue;
        }
        // This piece has ended: go on with its chain, or stop.
        modpiece* next = now_playing->chain;
        if (!next || !next->impl || empty_hops >= kMaxEmptyHops) {
            now_playing = nullptr;
            break;
        }
        if (block_work.mod_starts >= kModStartsPerBlock) break; // the hand-over waits for the next block
        ++block_work.mod_starts;
        ++empty_hops;
        start(next);
    }
}

void mod_stop()
{
    KitLock lock;
    now_playing = nullptr;
}

bool mod_playing() { return now_playing != nullptr; }

void mod_release()
{
    mod_stop();
    loaded().clear();
}

} // namespace sound::detail

using namespace sound::detail;

modpiece* LoadMod(const char* filename, char* errstring)
{
    std::vector<uint8_t> file;
    if (!dos::read_file(filename, kMaxModFile, file)) {
        set_error(errstring, "Unable to open the MOD file");
        return nullptr;
    }
    if (protracker_cut_short(file)) {
        set_error(errstring, "MOD file cut short");
        return nullptr;
    }
    const openmpt_module_initial_ctl ctls[] = {{"play.at_end", "stop"}, {nullptr, nullptr}};
    int error = 0;
    const char* message = nullptr;
    openmpt_module* m = openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent, nullptr,
                                                           nullptr, nullptr, &error, &message, ctls);
    if (!m) {
        set_error(errstring, message && *message ? message : "not a MOD file");
        if (message) openmpt_free_string(message);
        return nullptr;
    }
    if (message) openmpt_free_string(message);
    register_shutdown();
    LoadedPiece p{std::make_unique<modpiece>(), std::make_unique<mod_impl>()};
    p.impl->module = m;
    p.piece->repeatmusic = -1;
    p.piece->chain = nullptr;
    p.piece->impl = p.impl.get();
    modpiece* result = p.piece.get();
    loaded().push_back(std::move(p));
    return result;
}

void ModCommand(int command)
{
    if (command == v_stop) {
        mod_stop();
        return;
    }
    if (command != v_play) return;
    if (mod_data && mod_data->impl) wake_output();
    KitLock lock;
    empty_hops = 0;
    if (mod_data && mod_data->impl)
        start(mod_data);
    else
        now_playing = nullptr;
}
