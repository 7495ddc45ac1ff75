// The Windows headers for this layer, without the text macro that would
// rename the MessageBox member of the forms interface to MessageBoxW.
#pragma once

#include <windows.h>
#include <shellapi.h>

#undef MessageBox
