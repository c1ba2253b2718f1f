/*
 * Runs the input as a drawing script and aborts if changedOutside is not zero.
 */
#include "tests/support/renderer/DrawingScript.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (runDrawingScript({data, size}).changedOutside != 0)
        std::abort();
    return 0;
}
