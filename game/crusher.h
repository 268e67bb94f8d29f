// The crusher and the question shown for an offered event.
#pragma once
namespace qlx {
int askabort(const char* msgpcxfile); // 1 accepted (Down), -1 declined (Enter)
void crusher();
} // namespace qlx
