// Loudness of captured stereo audio as ITU-R BS.1770 measures it: K-weighted
// mean square over windows, in LUFS; and a few simpler levels in dBFS.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace loudness {

// The K-weighting (a high shelf around 1.7 kHz, then a high pass at 38 Hz)
// for a sample rate, as two biquads.
class KWeighting {
public:
    explicit KWeighting(double rate)
    {
        {
            const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
            const double k = std::tan(M_PI * f0 / rate), vh = std::pow(10.0, g / 20.0);
            const double vb = std::pow(vh, 0.4996667741545416), a0 = 1.0 + k / q + k * k;
            shelf_ = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                      2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double k = std::tan(M_PI * f0 / rate), a0 = 1.0 + k / q + k * k;
            high_ = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
        }
    }
    double step(double x) { return high_.step(shelf_.step(x)); }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Biquad shelf_, high_;
};

// Captured interleaved stereo frames, weighted once.
class Meter {
public:
    Meter(const std::vector<int16_t>& stereo, int rate) : rate_(rate)
    {
        KWeighting l(rate), r(rate);
        power_.reserve(stereo.size() / 2);
        for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
            const double a = l.step(stereo[i] / 32768.0), b = r.step(stereo[i + 1] / 32768.0);
            power_.push_back(a * a + b * b); // both channels weigh 1
        }
        prefix_.assign(power_.size() + 1, 0.0);
        for (size_t i = 0; i < power_.size(); ++i) prefix_[i + 1] = prefix_[i] + power_[i];
    }
    size_t frames() const { return power_.size(); }
    size_t at(double seconds) const { return std::min(frames(), static_cast<size_t>(seconds * rate_)); }

    // The loudness of the frames from..to, in LUFS.
    double lufs(size_t from, size_t to) const
    {
        to = std::min(to, frames());
        if (to <= from) return -200;
        const double ms = (prefix_[to] - prefix_[from]) / double(to - from);
        return ms > 0 ? -0.691 + 10.0 * std::log10(ms) : -200;
    }
    // Loudness over windows of `window` seconds, started every `step`
    // seconds from..to.
    std::vector<double> windows(double window, double step, size_t from = 0, size_t to = SIZE_MAX) const
    {
        std::vector<double> out;
        to = std::min(to, frames());
        const size_t w = at(window), s = std::max<size_t>(1, at(step));
        for (size_t f = from; f + w <= to; f += s) out.push_back(lufs(f, f + w));
        return out;
    }
    // The loudest 400 ms window.
    double max_momentary(size_t from = 0, size_t to = SIZE_MAX) const
    {
        const auto w = windows(0.4, 0.01, from, to);
        return w.empty() ? -200 : *std::max_element(w.begin(), w.end());
    }
    // The integrated loudness, gated as BS.1770-4 gates it (400 ms blocks,
    // 75 % overlap, an absolute gate at -70 LUFS and a relative one 10 LU
    // under the mean of the blocks that pass it).
    double integrated() const
    {
        const auto blocks = windows(0.4, 0.1);
        auto mean_over = [&](double gate) {
            double sum = 0;
            int n = 0;
            for (double l : blocks)
                if (l > gate) {
                    sum += std::pow(10.0, (l + 0.691) / 10.0);
                    ++n;
                }
            return n ? -0.691 + 10.0 * std::log10(sum / n) : -200;
        };
        return mean_over(std::max(-70.0, mean_over(-70.0) - 10.0));
    }

private:
    int rate_;
    std::vector<double> power_, prefix_;
};

// The largest magnitude of 16-bit samples, in dBFS.
inline double peak_dbfs(const int16_t* s, size_t n)
{
    int p = 0;
    for (size_t i = 0; i < n; ++i) p = std::max(p, std::abs(int(s[i])));
    return p > 0 ? 20.0 * std::log10(p / 32768.0) : -200;
}

} // namespace loudness
