/*
 * Turns a failed start step into an error event of the running service, or prints it when no
 * service object exists.
 */
#include "SUEventImpersonate.h"

#include "SUWardenService.h"

void SUEventImpersonate::OnFailure(const std::string& step, int error, const std::string& detail) {
  if (SUWardenService* service = SUWardenService::Current())
    service->ReportServiceEvent(detail.empty() ? step : step + " (" + detail + ")",
                                ServiceEventType::Error, error);
  else
    SUImpersonate::OnFailure(step, error, detail);
}
