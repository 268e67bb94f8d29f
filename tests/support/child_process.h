// Running a piece of a test in a process of its own: for what might hang
// (the test then fails instead of waiting for ever) and for what must run
// beside another process (two games saving their scores at once).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace qlxtest {

// Runs fn in a child process and gives back what it returned (a test in
// the child reports through that text, not through assertions, which the
// parent would never see). Nothing when the child did not end within
// timeout_ms; it is then killed.
std::optional<std::string> run_in_child(const std::function<std::string()>& fn, int timeout_ms);

// Starts fn in a child process that ends when fn returns; its process id.
pid_t start_child(const std::function<void()>& fn);

} // namespace qlxtest
