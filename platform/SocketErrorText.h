#pragma once

// Texts for socket error numbers (errno values of the socket calls): a long description and
// the short symbolic name. Both fill a caller's buffer with a zero-terminated text, cut to fit;
// an unknown number yields "Unknown error <n>" and "E<n>".

#include <cstddef>

void KWSA_GetErrorString(int code, char* buffer, std::size_t size);
void KWSA_GetShortDescription(int code, char* buffer, std::size_t size);
