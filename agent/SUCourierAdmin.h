#pragma once

#include "WinQRMAdmin.h"

// The agent's link class between the generic link and SU_ZLM; it adds nothing.
class SUCourierAdmin : public WinQRMAdmin {};
