// File access for the programs and the kits. Every file they read is opened
// here and every file they write is replaced whole here, so that what holds
// for files (which may be opened, how one is replaced) holds in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace dos {

// Opens name for reading (binary: no line ends are changed). Null when it
// cannot be opened.
std::FILE* open_read(const char* name);

// The whole of name into out. False, with out empty, when the file cannot be
// opened or read, or holds more than max_bytes.
bool read_file(const char* name, size_t max_bytes, std::vector<uint8_t>& out);

// Replaces the file name with the size bytes at data, so that it holds
// either its old contents or the new ones and never a part: the bytes go
// to name.new beside it and are synced to disk, that file is renamed over
// name, and the folder is synced. False when a step fails; name is then as
// it was and name.new is gone.
//
// A file or folder marked read-only (write permission for nobody) is not
// written, whoever runs the program; nor is a file this user may not write.
bool replace_file(const char* name, const void* data, size_t size);

} // namespace dos
