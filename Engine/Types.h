#pragma once

#include "Include/EngineTypes.h"
