#include "core/mem/tracking_allocator.h"
