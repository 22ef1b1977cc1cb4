#pragma once

// Version and board checks of devices that the document asks before it offers a device
// command; the device pages use the same checks.

#include <cstdint>

class CKernelData;
class CNodeSelection;

// TRUE when every selected node (KT70 and Quill nodes skipped, Numbers without a row too)
// has a BuildNumber whose first four characters start with a decimal number of at least
// `minimum`. `notReached`, when given, starts 1 and is cleared when some node reaches it.
bool AreBuildNumbersAtLeast(const CKernelData* server, const CNodeSelection& selection,
                            int32_t minimum, int* notReached = nullptr);

// TRUE when the server has a Tolvan row for every selected key and each row's ZRTVersion
// (unsigned) is at least `minimum` and at most `maximum` (0xFFFFFFFF: no limit).
bool AreZRTVersionsInRange(const CKernelData* server, const CNodeSelection& selection,
                           int32_t minimum, uint32_t maximum);

// Whether a board type (the low byte of BoardType) carries ISDN hardware.
bool IsISDNBoardType(uint8_t boardType);
