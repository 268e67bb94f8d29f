/*
 * Chooses 256-colour palettes from sampled artwork and maps canvases onto them. PaletteBuilder
 * gathers weighted colour sums in coarse bins through sample() and takes preset entries through
 * fix() and reserve(); build() then fills the slots still free by splitting the bins into boxes
 * and refining the box means. All of that input has to come before build(), which changes nothing
 * in the builder. reduce() turns a canvas into indices of the finished palette, and dimmed()
 * derives darker copies with the same indices. Colours enter a palette through snap8(), and one
 * set of channel weights serves every distance.
 */
#include "assets/gen/palette.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qgen {

namespace {

constexpr float WR = 2.0f, WG = 4.0f, WB = 3.0f; // rough perceptual weights

// Packs the top five bits of each component into 15 bits: (255, 128, 0) gives 31, 16 and 0, so bin
// 32256. The clamp keeps components outside 0 to 255 within the 32768 bins.
int bin_of(Col c)
{
    auto q = [](float v) { return std::clamp(int(v) >> 3, 0, 31); };
    return (q(c.r) << 10) | (q(c.g) << 5) | q(c.b);
}

// A squared distance without the root, which is enough because the results are only compared with
// each other.
float dist(Col a, RGB b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return WR * dr * dr + WG * dg * dg + WB * db * db;
}

} // namespace

uint8_t snap8(float v)
{
    // The value is rounded to 6 bits, then its top two bits are repeated at the bottom: 128 gives
    // 32 and so 130, while 255 gives 63 and so 255. Snapping a snapped value again leaves it as it
    // is.
    const int v6 = std::clamp(int(std::lround(v * 63.0f / 255.0f)), 0, 63);
    return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}

PaletteBuilder::PaletteBuilder() : bins_(32768) {}

void PaletteBuilder::fix(int index, Col c, bool usable)
{
    fixed_.c[static_cast<size_t>(index)] = RGB{snap8(c.r), snap8(c.g), snap8(c.b)};
    fixed_.usable[static_cast<size_t>(index)] = usable;
    // Takes the slot out of the free list in build(). The index must be 0 to 255; fixing it twice
    // keeps the later colour.
    state_[static_cast<size_t>(index)] = 1;
}

// Stores c at once, just as fix() does, so build() returns the entry with that colour.
void PaletteBuilder::reserve(int index, Col c, bool usable) { fix(index, c, usable); }

void PaletteBuilder::sample(const Canvas& c, float weight) { sample(c, 0, 0, c.w() - 1, c.h() - 1, weight); }

void PaletteBuilder::sample(const Canvas& c, int x0, int y0, int x1, int y1, float weight)
{
    // Both corners are included. The weight scales a pixel's count and its colour sums alike, so a
    // weight of 3 acts as if the area had been sampled three times.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Col p = c.get(x, y);
            Bin& b = bins_[static_cast<size_t>(bin_of(p))];
            b.w += weight;
            b.r += double(p.r) * weight;
            b.g += double(p.g) * weight;
            b.b += double(p.b) * weight;
        }
}

Palette PaletteBuilder::build() const
{
    Palette out = fixed_;
    std::vector<int> free_slots;
    for (int i = 0; i < 256; ++i)
        if (state_[static_cast<size_t>(i)] == 0) free_slots.push_back(i);

    // The occupied bins, each with its mean colour and a damped weight so
    // that small details (letter faces, sparks) get colours of their own.
    struct Item {
        float r, g, b, w;
    };
    std::vector<Item> items;
    // The root turns bins of 10000 and 100 pixels into weights of 100 and 10, so a ratio of 100
    // shrinks to 10. Empty bins are skipped, which also avoids a division by zero.
    for (const Bin& b : bins_)
        if (b.w > 0) items.push_back({float(b.r / b.w), float(b.g / b.w), float(b.b / b.w), float(std::sqrt(b.w))});
    // Fixed usable colours already cover their neighbourhood.
    std::vector<Col> centres;
    if (!items.empty() && !free_slots.empty()) {
        struct Box {
            std::vector<int> idx;
            double err;
            int axis;
        };
        // Finds the weighted mean, then the weighted squared deviation from it on each axis. The
        // sum is the box's error and the axis with the largest share is the one to split; on a tie
        // red goes before green and green before blue. The box must not be empty, since the mean
        // divides by its weight.
        auto measure = [&](Box& bx) {
            double sw = 0, m[3] = {0, 0, 0};
            for (int i : bx.idx) {
                const Item& it = items[static_cast<size_t>(i)];
                sw += it.w;
                m[0] += it.r * it.w;
                m[1] += it.g * it.w;
                m[2] += it.b * it.w;
            }
            double v[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) m[k] /= sw;
            for (int i : bx.idx) {
                const Item& it = items[static_cast<size_t>(i)];
                v[0] += WR * it.w * (it.r - m[0]) * (it.r - m[0]);
                v[1] += WG * it.w * (it.g - m[1]) * (it.g - m[1]);
                v[2] += WB * it.w * (it.b - m[2]) * (it.b - m[2]);
            }
            bx.err = v[0] + v[1] + v[2];
            bx.axis = v[0] >= v[1] && v[0] >= v[2] ? 0 : (v[1] >= v[2] ? 1 : 2);
        };
        std::vector<Box> boxes(1);
        for (size_t i = 0; i < items.size(); ++i) boxes[0].idx.push_back(int(i));
        measure(boxes[0]);
        // Each pass splits the box with the largest error, until there is one box for each free
        // slot. If that box has no error left, neither has any other, so artwork with few colours
        // ends with fewer boxes than slots.
        while (boxes.size() < free_slots.size()) {
            size_t best = 0;
            for (size_t i = 1; i < boxes.size(); ++i)
                if (boxes[i].err > boxes[best].err) best = i;
            Box& bx = boxes[best];
            if (bx.idx.size() < 2 || bx.err <= 0) break;
            auto key = [&](int i) {
                const Item& it = items[static_cast<size_t>(i)];
                return bx.axis == 0 ? it.r : (bx.axis == 1 ? it.g : it.b);
            };
            std::stable_sort(bx.idx.begin(), bx.idx.end(), [&](int a, int b) { return key(a) < key(b); });
            double total = 0;
            for (int i : bx.idx) total += items[static_cast<size_t>(i)].w;
            double acc = 0;
            size_t cut = 1;
            // Looks for the weighted median along the axis. Weights 4, 1, 1 stop at a cut of 1, as
            // 4 already reaches half of 6. Weights 1, 1, 4 run to the end with a cut of 3, which
            // the clamp below brings back to 2 so that the upper half keeps an item.
            for (; cut < bx.idx.size(); ++cut) {
                acc += items[static_cast<size_t>(bx.idx[cut - 1])].w;
                if (acc >= total / 2) break;
            }
            cut = std::clamp<size_t>(cut, 1, bx.idx.size() - 1);
            Box other;
            // The upper part must be copied out before the resize drops it.
            other.idx.assign(bx.idx.begin() + long(cut), bx.idx.end());
            bx.idx.resize(cut);
            measure(bx);
            measure(other);
            // This may move the boxes in memory and leave bx dangling, so bx is measured before it
            // and not used after.
            boxes.push_back(std::move(other));
        }
        for (const Box& bx : boxes) {
            double sw = 0, r = 0, g = 0, b = 0;
            for (int i : bx.idx) {
                const Item& it = items[static_cast<size_t>(i)];
                sw += it.w;
                r += it.r * it.w;
                g += it.g * it.w;
                b += it.b * it.w;
            }
            centres.push_back(Col{float(r / sw), float(g / sw), float(b / sw)});
        }
        // A few rounds of k-means over the bins.
        for (int round = 0; round < 4; ++round) {
            std::vector<double> sr(centres.size()), sg(centres.size()), sb(centres.size()), sw(centres.size());
            for (const Item& it : items) {
                // Each bin joins its nearest centre; on a tie the lower index wins.
                size_t best = 0;
                float bd = 1e30f;
                for (size_t k = 0; k < centres.size(); ++k) {
                    const float dr = it.r - centres[k].r, dg = it.g - centres[k].g, db = it.b - centres[k].b;
                    const float d = WR * dr * dr + WG * dg * dg + WB * db * db;
                    if (d < bd) {
                        bd = d;
                        best = k;
                    }
                }
                sr[best] += it.r * it.w;
                sg[best] += it.g * it.w;
                sb[best] += it.b * it.w;
                sw[best] += it.w;
            }
            // A centre that attracted no bins stays where it was, since it has no weight to divide
            // by.
            for (size_t k = 0; k < centres.size(); ++k)
                if (sw[k] > 0) centres[k] = Col{float(sr[k] / sw[k]), float(sg[k] / sw[k]), float(sb[k] / sw[k])};
        }
        // Darkest first, so that the palette reads in a stable order.
        std::stable_sort(centres.begin(), centres.end(),
                         [](Col a, Col b) { return WR * a.r + WG * a.g + WB * a.b < WR * b.r + WG * b.g + WB * b.b; });
    }
    // Free slots are filled in rising index order, so the darkest centre gets the lowest one.
    // Slots left over become black and unusable, which keeps reduce() from picking them.
    for (size_t k = 0; k < free_slots.size(); ++k) {
        const size_t i = static_cast<size_t>(free_slots[k]);
        if (k < centres.size()) {
            out.c[i] = RGB{snap8(centres[k].r), snap8(centres[k].g), snap8(centres[k].b)};
            out.usable[i] = true;
        } else {
            out.c[i] = RGB{0, 0, 0};
            out.usable[i] = false;
        }
    }
    return out;
}

std::vector<uint8_t> reduce(const Canvas& c, const Palette& p, float dither)
{
    static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(static_cast<size_t>(c.w()) * static_cast<size_t>(c.h()));
    std::unordered_map<uint32_t, uint8_t> cache;
    for (int y = 0; y < c.h(); ++y)
        for (int x = 0; x < c.w(); ++x) {
            Col px = c.get(x, y);
            if (dither > 0 && !c.flat(x, y)) {
                // The offset runs from -0.46875 to 0.46875 and averages zero over the 4 x 4 cell,
                // so dithering does not shift the mean brightness before clamping. A dither of 8
                // moves a pixel by at most 3.75 steps, equally in all three components.
                const float d = (float(BAYER[y & 3][x & 3]) + 0.5f) / 16.0f - 0.5f;
                px = Col{px.r + d * dither, px.g + d * dither, px.b + d * dither};
            }
            auto q = [](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
            const uint32_t key = (q(px.r) << 16) | (q(px.g) << 8) | q(px.b);
            auto it = cache.find(key);
            uint8_t idx = 0;
            if (it != cache.end()) {
                idx = it->second;
            } else {
                // The search uses the rounded colour of the key and not px itself, so the cached
                // index does not depend on which pixel came first.
                const Col k{float(key >> 16), float((key >> 8) & 255), float(key & 255)};
                float bd = 1e30f;
                for (int i = 0; i < 256; ++i) {
                    // If no entry is usable, the index stays 0.
                    if (!p.usable[static_cast<size_t>(i)]) continue;
                    const float d = dist(k, p.c[static_cast<size_t>(i)]);
                    if (d < bd) {
                        bd = d;
                        idx = static_cast<uint8_t>(i);
                    }
                }
                cache.emplace(key, idx);
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(c.w()) + static_cast<size_t>(x)] = idx;
        }
    return out;
}

Palette dimmed(const Palette& p, float k)
{
    Palette out = p;
    for (RGB& e : out.c) {
        // With k at 0.5, 255 becomes 127.5, which snaps to 130. The usable flags come along with
        // the copy, and indices made by reduce() stay valid for the dimmed palette.
        e.r = snap8(float(e.r) * k);
        e.g = snap8(float(e.g) * k);
        e.b = snap8(float(e.b) * k);
    }
    return out;
}

} // namespace qgen
