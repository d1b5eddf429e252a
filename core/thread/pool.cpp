#include "core/thread/pool.h"
