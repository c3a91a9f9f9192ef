#pragma once

#include <QtGlobal>

// Asks the system to back a large new buffer with large pages (2 MiB on
// Linux): its first writes then take one page fault per large page instead
// of one per 4 KiB, and reading it at random misses the address cache far
// less. Only a hint, given for the buffers of a large category (its
// records, their conversion, the sort keys); nothing is done for the part
// of a buffer outside whole large pages or where the system has no such
// hint.
void adviseLargePages(void *data, qsizetype size);
