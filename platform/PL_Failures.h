#pragma once

#include "platform/PL_Export.h"

#include <cstdint>
#include <string_view>

// Devices made of memory never fail by themselves, so this table makes them. An operation is named as its
// header says, such as "DirectDrawCreate". Any thread may call.

/// Makes the next `count` calls of the operation fail with `code`, which is not 0.
PL_EXPORT void PL_failNext(std::string_view operation, int count, uint32_t code = 1);

PL_EXPORT void PL_clearFailures();

/// For the devices: the code with which this call is to fail, or 0. Allocates nothing.
[[nodiscard]] PL_EXPORT uint32_t PL_takeFailure(std::string_view operation);
