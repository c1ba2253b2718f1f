#pragma once

/// Marks the classes and functions that liblmsplatform exports.
#define PL_EXPORT __attribute__((visibility("default")))
