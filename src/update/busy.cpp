/*
 * Defines g_bBusy once, starting false: no update runs at start-up.
 */
#include "update/loader_dlg.h"

std::atomic<bool> g_bBusy{false};
