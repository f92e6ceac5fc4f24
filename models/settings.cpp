#include "models/settings.h"

// AppSettings is header-only; this unit keeps one source file per record.
