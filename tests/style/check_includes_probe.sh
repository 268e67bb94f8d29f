#!/bin/sh
# check_includes.sh on a small tree made to break each rule once, beside
# files that keep them: it must fail, naming every break and nothing else.
#   check_includes_probe.sh CHECK_SCRIPT
check=${1:?usage: check_includes_probe.sh CHECK_SCRIPT}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/game" "$tree/platform/gfx" "$tree/platform/dos" "$tree/backend/sdl" "$tree/backend/headless"
put() { # file, include lines
    file=$1
    shift
    printf '#include %s\n' "$@" > "$tree/$file"
}
put game/good.cpp '<cstdint>' '"game/state.h"' '"platform/gfx/gfx.h"'
put game/bad.cpp '<unistd.h>' '"backend/sdl/window.h"'
put platform/gfx/good.cpp '<cstring>' '<fluidsynth.h>' '"platform/backend.h"'
put platform/gfx/bad.cpp '<SDL2/SDL.h>' '<X11/Xlib.h>' '"../../backend/headless/headless.h"' '<unistd.h>'
put platform/gfx/local.cpp '"raster.h"' '"game/state.h"'
put platform/dos/files_good.cpp '<fcntl.h>' '<sys/stat.h>' '<unistd.h>'
put backend/sdl/good.cpp '<SDL.h>' '<unistd.h>' '"backend/sdl/window.h"' '"platform/gfx/gfx.h"'
put backend/sdl/bad.cpp '"game/state.h"' '"backend/headless/headless.h"'

out=$(sh "$check" "$tree") && { echo "check_includes.sh passed a tree with broken rules:"; echo "$out"; exit 1; }
echo "$out"
expected='game/bad.cpp: includes <unistd.h>
game/bad.cpp: includes "backend/sdl/window.h"
platform/gfx/bad.cpp: includes <SDL2/SDL.h>
platform/gfx/bad.cpp: includes <X11/Xlib.h>
platform/gfx/bad.cpp: includes <unistd.h>
platform/gfx/bad.cpp: includes "../../backend/headless/headless.h"
platform/gfx/local.cpp: includes "raster.h"
platform/gfx/local.cpp: includes "game/state.h"
backend/sdl/bad.cpp: includes "game/state.h"
backend/sdl/bad.cpp: includes "backend/headless/headless.h"'
status=0
echo "$expected" | while IFS= read -r line; do
    echo "$out" | grep -qF "$line" || { echo "not caught: $line"; exit 1; }
done || status=1
caught=$(echo "$out" | grep -c ': includes ')
[ "$caught" -eq 10 ] || { echo "$caught breaks named, 10 expected"; status=1; }
exit $status
