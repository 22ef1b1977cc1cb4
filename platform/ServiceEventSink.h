#pragma once

// The event log of a service: syslog under the service's name, or a file (tests).

#include <string>

enum class ServiceEventType { Error, Warning, Information };

class ServiceEventSink {
 public:
  // An empty file sends to syslog.
  ServiceEventSink(std::string source, std::string file);
  ~ServiceEventSink();
  ServiceEventSink(const ServiceEventSink&) = delete;
  ServiceEventSink& operator=(const ServiceEventSink&) = delete;

  // One entry of two strings; false when it could not be written.
  bool Write(ServiceEventType type, const std::string& first, const std::string& second);

  static const char* TypeName(ServiceEventType type);

 private:
  std::string m_source;
  std::string m_file;
};
