#pragma once

// The service's way to start the agent: a failed step becomes an error event.

#include "SUImpersonate.h"

class SUEventImpersonate : public SUImpersonate {
 public:
  using SUImpersonate::SUImpersonate;

 protected:
  void OnFailure(const std::string& step, int error, const std::string& detail) override;
};
