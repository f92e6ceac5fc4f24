#include "models/producto.h"

// Product is header-only; this unit keeps one source file per record.
