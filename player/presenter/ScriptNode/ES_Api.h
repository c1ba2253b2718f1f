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

/// Logs an error and gives false. Returned to the engine, that stops the script, and no `catch` prevents it.
#define ES_FAIL(...) (OS_LOG_ERROR("script", __VA_ARGS__), false)
#define ES_ERROR(...) OS_LOG_ERROR("script", __VA_ARGS__)
