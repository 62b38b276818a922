#pragma once

namespace tavelle {

// What the user types passes through this process's memory: no core dump may hold it, and
// no other process of the same user may attach to it or read /proc/<pid>/mem. Called first
// thing at start-up; false when the kernel refused.
bool keepProcessMemoryPrivate();

} // namespace tavelle
