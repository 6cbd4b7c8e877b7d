#pragma once

#include "Include/EngineMutex.h"
