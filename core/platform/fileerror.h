#pragma once

// The cause of a file call that failed, as an errno-like code, so that the
// program can say in French why a file could not be written ("le disque
// est plein") on every system.
namespace platform {

// Clears the cause of this thread's last failure, before a file call whose
// failure is to be told.
void clearFileError();

// The errno-like code of this thread's last failed file call, 0 when none
// is known. POSIX: errno. Windows: the code GetLastError() holds, turned
// into its errno (ERROR_DISK_FULL: ENOSPC, ERROR_ACCESS_DENIED: EACCES...).
int lastFileError();

} // namespace platform
