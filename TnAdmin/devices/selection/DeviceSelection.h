#pragma once

// Tests over the device records of a node selection, read through the first entry's server.

#include "CNodeSelection.h"

// True when the selection has nodes and every one is a desktop client (DeskTop, Orbis, KT90
// or OrbisPro) with a hardware record (ZRTHWGeneral, matched through its MAC address).
bool AreAllSelectedDesktops(const CNodeSelection& selection);

// The bandwidth in kbps a call of the selected devices may be set up with: the smallest
// MaxSetupBandwidth of their hardware records. With a Quill it is at most 768 (768 when none
// is known); with a KT70 the devices' MaxPossibleBandwidth lowers it and it is returned as
// it is (-1 when nothing is known); otherwise it is at most 4096 (4096 when none is known).
int GetSelectionMaxSetupBandwidth(const CNodeSelection& selection);
