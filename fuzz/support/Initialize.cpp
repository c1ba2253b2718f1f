/*
 * Isolates the environment once at startup, before the first input runs.
 */
#include "tests/support/Environment.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    isolateEnvironment(false);
    return 0;
}
