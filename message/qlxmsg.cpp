// The driving script says why a run cannot start (damaged game data, no
// player folder) on standard error; from the desktop nobody reads that, so
// it has this program show the same words in the game's window, the way the
// programs show their own errors.
#include "message/qlxmsg.h"

#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime.h"

namespace qlx {

namespace {

constexpr size_t COLUMNS = 79; // the 80th would wrap the cursor onto the next line

// The text as the screen may show it: printable ASCII and newlines only.
std::string printable(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        out += c == '\n' || (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return out;
}

// One paragraph broken into lines of at most COLUMNS, at spaces where it
// can be; a word longer than a line is cut.
void write_paragraph(const std::string& para)
{
    size_t at = 0;
    do {
        size_t len = para.size() - at;
        if (len > COLUMNS) {
            const size_t space = para.rfind(' ', at + COLUMNS);
            len = space != std::string::npos && space > at ? space - at : COLUMNS;
        }
        dos::printf("%s\n", para.substr(at, len).c_str());
        at += len;
        while (at < para.size() && para[at] == ' ') ++at;
    } while (at < para.size());
}

} // namespace

int qlxmsg_main(int argc, char** argv)
{
    if (argc != 2) dos::exit(10);
    plat::keep_text_screen();
    const std::string text = printable(argv[1]);
    size_t at = 0;
    for (;;) {
        const size_t nl = text.find('\n', at);
        write_paragraph(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    return 0;
}

} // namespace qlx
