// PCX pictures: decoding from memory and drawing from a file, also where the
// picture runs off the screen.
#include "tests/fuzz/fuzz_support.h"

#include "platform/gfx/gfx.h"
#include "platform/gfx/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enter_work_dir();
    gfx::PcxImage img;
    gfx::pcx_info(data, size, img);
    gfx::pcx_decode(data, size, img);
    fuzz::write_file("f.pic", data, size);
    int w, h, colours;
    RGB pal[256];
    pcxgetinfo("f.pic", &w, &h, &colours, pal);
    pcxput(SET, 0, 0, "f.pic");
    pcxput(OR_MODE, 600, 450, "f.pic");
    pcxput(SET, -20, -20, "f.pic");
    return 0;
}
