// The floor the game's CPU share is compared with: a bare SDL window that
// shows a 640 x 480 picture again and again at a fixed rate, drawn as the
// game draws (SDL's software renderer, no GL framebuffer), sleeping to each
// frame's time in between and taking its events. Nothing else.
//
// Usage: present_floor [HZ [WIDTH HEIGHT]] (default 60, a 640 x 480 window;
// the picture is scaled to the window as the game's is). Runs until it is
// ended (SIGTERM) or its window is closed.
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <SDL.h>

int main(int argc, char** argv)
{
    const double hz = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int width = argc > 3 ? std::atoi(argv[2]) : 640, height = argc > 3 ? std::atoi(argv[3]) : 480;
    if (hz <= 0 || width <= 0 || height <= 0) return 2;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("present floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                 : nullptr;
    if (!texture) return 1;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>((x / 40 * 16) << 8 | y / 2);
        }
        SDL_UnlockTexture(texture);
    }
    const int64_t frame_ns = static_cast<int64_t>(1e9 / hz);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) return 0;
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next.tv_nsec += frame_ns;
        while (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
