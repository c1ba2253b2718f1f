#pragma once

#include "player/presenter/ScriptNode/ES_Api.h"

/// Makes the text methods of the current realm's strings refuse, with one line, texts that are larger than
/// the setting script.maxText (2^20 characters), whose search or copy no time limit could stop.
bool ES_guardTextOperations(JSContext* cx);
