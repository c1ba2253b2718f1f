#pragma once

// The script engine's headers, and how this folder reports a failure.

#include "general/os/OS_Debug.h"

// GCC cannot see that a stack root leaves the context's list before it goes.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include <js/Array.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/Proxy.h>
#include <jsapi.h>
#include <jsfriendapi.h>

/// Logs an error in the category "script". While a Script's host is at work, the line begins with the
/// Script's name and the place in its code, so that an author can tell which of many went wrong, and where.
void ES_logError(const char* file, int line, const char* format, ...) OS_PRINTF(3, 4);
/// As ES_logError, at the level of a warning.
void ES_logWarning(const char* file, int line, const char* format, ...) OS_PRINTF(3, 4);

/// Logs an error and gives false. Returned to the engine, that stops the script, and no `catch` prevents it.
#define ES_FAIL(...) (ES_logError(OS_LOG_SOURCE, __LINE__, __VA_ARGS__), false)
#define ES_ERROR(...) ES_logError(OS_LOG_SOURCE, __LINE__, __VA_ARGS__)
#define ES_WARNING(...) ES_logWarning(OS_LOG_SOURCE, __LINE__, __VA_ARGS__)
