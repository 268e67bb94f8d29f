#!/bin/sh
# Prints the CPU share of a tight key-and-clock polling loop on the real
# backend. Usage: bench/poll_cpu.sh [build folder] [seconds per loop]
# Without a display it runs under Xvfb, or else on SDL's dummy video driver.
set -e
build=${1:-build}
secs=${2:-3}
bench="$build/bench/bench_poll_cpu"
[ -x "$bench" ] || { echo "not built: $bench (cmake --build $build --target bench_poll_cpu)" >&2; exit 1; }
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    exec "$bench" "$secs"
elif command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$bench" "$secs"
else
    SDL_VIDEODRIVER=dummy exec "$bench" "$secs"
fi
