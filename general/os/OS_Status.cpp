/*
 * Sorts errno into statuses, so call it right after the failure.
 */
#include "general/os/OS_Status.h"

#include <cerrno>

OS_Status OS_errorFromErrno()
{
    switch (errno) {
    case ENOENT: return kFileNotFound;
    case ENOMEM: return kOutOfMemory;
    default: return kIoError;
    }
}
