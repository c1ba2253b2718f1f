#pragma once

#include "platform/display/PL_DirectDraw.h"

#include <string>

// What the blitter logs about DirectDraw.

/// Whether the result is good; any other is logged by name after the text.
bool RE_checkDD(PL_DDResult result, const char* text);

void RE_logDriverCaps(const PL_DDCaps& driver, const PL_DDCaps& emulation, const PL_DDPixelFormat& screen);
void RE_logSurfaceCaps(uint32_t caps);

[[nodiscard]] std::string RE_fourCCText(uint32_t fourCC);
