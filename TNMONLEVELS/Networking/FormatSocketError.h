#pragma once

// Builds "prefix" + long error text + ": " + short name for the last socket error and stores
// the error number in errorCode. The text lives in a per-thread static buffer and
// is valid until the thread's next call.
const char* FormatSocketError(const char* prefix, int& errorCode);

// The same for a known error number.
const char* FormatSocketErrorCode(const char* prefix, int errorCode);
