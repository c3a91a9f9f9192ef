#pragma once

// Whether the name the system gives the running program file can be held
// in a text at all.
namespace platform {

// False when the path of the running program file holds a name that is
// not valid in the system's encoding of file names (UTF-8 on Linux): a
// folder named "club\xe9" by an older system, which no text can name, so
// that the program's own folder cannot be found again from its name.
// Windows: always true (its names are wide characters).
bool programPathReadable();

} // namespace platform
