// A forbidden include for the layer checks' own tests: never compiled.
#pragma once

#include <QString>
