#pragma once

// The window that DirectSound insists on when the host has none to give. Any thread may call.
//
// Operation for PL_failNext: "RegisterClass".

#include "platform/PL_Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

/// A window that is never shown and so has no pixels: it serves only as a handle.
struct PL_HiddenWindow {
    std::string title;
};

/// 0 or an error number. A class stays registered until the process ends, and cannot be registered twice.
[[nodiscard]] PL_EXPORT uint32_t PL_registerWindowClass(std::string_view name);
[[nodiscard]] PL_EXPORT bool PL_hasWindowClass(std::string_view name);

/// Null when the class does not exist.
[[nodiscard]] PL_EXPORT std::unique_ptr<PL_HiddenWindow> PL_createHiddenWindow(std::string_view className,
                                                                               std::string_view title);
