#pragma once

// How the C library's allocator gives memory back to the system.
namespace platform {

// Keeps freed memory in the process rather than handing it back to the
// system at once. Writing a PDF of thousands of pages allocates and frees
// large buffers for every page; with glibc's default thresholds each free
// trims the heap and each next page faults the same memory in again, which
// costs more than the painting itself (a page of judging cards: about four
// times). The memory kept is what the largest page needed. Nothing to do on
// Windows, whose heap keeps freed blocks.
void keepFreedMemory();

// Hands the memory freed so far back to the system, in every thread's heap:
// for after a large structure was built and its working room freed (the
// register, the index of a large category's rows), which the rest of the
// session does not need again. Nothing to do on Windows.
void returnFreedMemory();

} // namespace platform
