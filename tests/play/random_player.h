// A random player for whole games on the headless backend: the keys a
// restless player presses, scripted from a seeded generator, so that the
// same seed plays the same game.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "backend/headless/headless.h"
#include "platform/pckeys.h"

namespace random_player {

// What a restless player presses: mostly moves and fast falls, now and then
// Enter (flip, decline, close the help), letters (the wild letter, the
// name), F1 to F3, the bomb and crusher answers, and in some games Esc.
struct KeyChoice {
    int pckey;
    int weight;
};

inline std::vector<KeyChoice> keys_for_game(int down_weight, bool with_esc)
{
    using namespace plat::pc;
    std::vector<KeyChoice> keys = {
        {DOWN, down_weight}, {LEFT, 18}, {RIGHT, 18}, {KP_2, 4}, {KP_4, 3},  {KP_6, 3},
        {ENTER, 8},          {F1, 1},    {F2, 1},     {F3, 1},   {SPACE, 2}, {BACKSPACE, 1},
    };
    for (const char* c = "etaoinshrdlucmfwypvbgkjqxz"; *c; ++c) {
        bool shift = false;
        keys.push_back({plat::pckey_for_char(*c, &shift), 1});
    }
    if (with_esc) keys.push_back({ESC, 1});
    return keys;
}

// Random presses from the start of the game to until_ms: every key held
// for a while, with short gaps, at most one key down at a time. Each game
// has its own style: a player who presses Down more often fills the pit
// sooner; the slowest style still fills it within a few virtual minutes.
inline void script_keys(std::mt19937& rng, bool with_esc, uint64_t until_ms)
{
    const int styles[] = {12, 24, 36};
    const std::vector<KeyChoice> keys = keys_for_game(styles[rng() % 3], with_esc);
    std::vector<int> weights;
    for (const KeyChoice& k : keys) weights.push_back(k.weight);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<uint64_t> hold(20, 400), gap(0, 250);
    // Esc comes late enough for a game to be under way, if at all.
    std::uniform_int_distribution<uint64_t> esc_from(20'000, 240'000);
    const uint64_t esc_earliest = with_esc ? esc_from(rng) : until_ms;
    for (uint64_t t = 500; t < until_ms;) {
        int key = keys[pick(rng)].pckey;
        if (key == plat::pc::ESC && t < esc_earliest) key = plat::pc::DOWN;
        const uint64_t h = hold(rng);
        headless::key_press(key, t, h);
        t += h + gap(rng);
    }
}

} // namespace random_player
