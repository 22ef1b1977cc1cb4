#pragma once

// Writing a whole file so that readers see the old or the new content, never a part: the
// bytes go to a private temporary file beside the target, which is flushed and renamed over
// it. The file gets the given mode whatever the umask; documents that may hold a password
// use 0600.

#include <cstdint>
#include <string>
#include <vector>

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data, unsigned mode,
                         std::string& error);

// The whole file; false with the reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& error);
