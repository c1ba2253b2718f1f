#pragma once

// Every field class.

#include "general/scenegraph/fields/SG_MField.h"
#include "general/scenegraph/fields/SG_NodeFields.h"
#include "general/scenegraph/fields/SG_SField.h"
