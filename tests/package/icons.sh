#!/bin/sh
# The icon files an install must hold, below the icon folder given: the
# hicolor theme's sizes a desktop asks for, and the scalable one.
for size in 16 24 32 48 64 128 256; do
    echo "$1/hicolor/${size}x${size}/apps/quillax.png"
done
echo "$1/hicolor/scalable/apps/quillax.svg"
