#pragma once

// The packed key of a LoginStatus row (NodeTypeMask, LoginName, StrMACAddress), as the
// document's ShowLoginRequest takes it from a login-request item.

#include <cstdint>
#include <string>

std::string LoginRequestKey(uint64_t nodeTypeMask, const std::string& loginName,
                            const std::string& macAddress);
