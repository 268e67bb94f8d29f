// What check_variables.sh must tell apart: registered variables and
// constant tables pass; a plain definition and a static inside a routine
// do not (tests/style/check_variables_probe.sh).
#include <cstdint>

#include "platform/program_variables.h"

namespace probe {

QLX_VAR(int16_t, registered, 1);
QLX_VAR(int16_t[4], registered_table, {});
const int16_t constant_table[3] = {1, 2, 3};
const char* const constant_name = "probe";
int16_t plain = 2;

namespace {
QLX_VAR(int16_t, registered_here, 0);
int16_t plain_here = 0;
} // namespace

int16_t counted()
{
    static int16_t calls = 0;
    plain_here = static_cast<int16_t>(plain_here + registered);
    registered_here = plain_here;
    return static_cast<int16_t>(++calls + constant_table[plain % 3] + constant_name[0] +
                                registered_table[plain_here % 4]);
}

} // namespace probe
