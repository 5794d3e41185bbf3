#pragma once

#include "jivmfpcomm_global.h"

#include <QString>

// Short description of a device or library result code.
JIVMFPCOMM_EXPORT QString JivMfpErrorText(int code);
