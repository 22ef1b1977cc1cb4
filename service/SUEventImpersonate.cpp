#include "SUEventImpersonate.h"

#include "SUWardenService.h"

void SUEventImpersonate::OnFailure(const std::string& step) {
  if (SUWardenService* service = SUWardenService::Current())
    service->ReportServiceEvent(step, ServiceEventType::Error);
  else
    SUImpersonate::OnFailure(step);
}
