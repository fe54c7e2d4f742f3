#pragma once
// The logger service lives in core_service_logger.h.
#include "core_service_logger.h"
