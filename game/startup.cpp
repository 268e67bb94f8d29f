// Seeding the random generator and taking the start-up down on a fatal exit.
#include "game/startup.h"

#include "game/keyb.h"
#include "game/state.h"
#include "platform/dos/dos.h"
#include "platform/program_variables.h"
#include "platform/runtime.h"
#include "platform/sound/sound.h"

namespace qlx {

QLX_VAR(int16_t, soundstarted, 0);
QLX_VAR(int16_t, gamekeysset, 0);

// The time is cut to 16 bits and counts whole seconds, so two calls within one second start the
// same random sequence.
void seed_rand() { dos::srand(static_cast<uint16_t>(dos::time(nullptr))); }

void shutdown_for_exit()
{
    // Each part is taken down only if its flag is set, and the flag is then cleared, so a second
    // call does nothing.
    if (gamekeysset) {
        UnSetGameKeys();
        gamekeysset = 0;
    }
    if (soundstarted && soundcard == 1) {
        SBCleanUp();
        DropDeadVarmint();
    }
    soundstarted = 0;
}

void fatal(const char* message)
{
    // Printed through "%s", so a percent sign in the message is plain text.
    dos::printf("%s", message);
    shutdown_for_exit();
    plat::keep_text_screen();
    dos::exit(1);
}

} // namespace qlx
