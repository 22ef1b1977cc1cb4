#pragma once

// Checks of an IPv4 address, subnet mask and default gateway typed by the user.

#include <cstdint>

enum IPSettingsField : uint16_t {
  IPSETTINGS_VALID = 0,
  IPSETTINGS_ADDRESS = 1,
  IPSETTINGS_MASK = 2,
  IPSETTINGS_GATEWAY = 3,
};

// Sets *failedField to the first field that is wrong (0 when all given fields are
// valid) and returns 0; without a place for the code nothing is checked and 1 returned.
// Mask and gateway may be null or empty.
uint16_t ValidateIPSettings(const char* address, const char* mask, const char* gateway,
                            uint16_t* failedField);
