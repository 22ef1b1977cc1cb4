#pragma once

#include <string>

namespace zlmtest {

// Points the registry store and the runtime directory at fresh temporary folders, so that
// no test reads or writes the user's real settings. Called once by every test main before
// any test runs; the folders are removed at exit. Every test starts with empty registry
// hives, so that a run of all tests in one process (in any order) sees what each test sees
// alone.
void SetUpIsolatedEnvironment();

// The temporary root of this test process (registry hives live below it).
const std::string& TestRoot();

// A new empty directory below TestRoot().
std::string MakeTempDir(const std::string& prefix);

}  // namespace zlmtest
