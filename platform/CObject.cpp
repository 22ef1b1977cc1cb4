/*
 * Keeps a process-wide map from class name to runtime class behind one mutex, and answers kind
 * questions by following base pointers.
 */
#include "CObject.h"

#include <map>
#include <mutex>

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, const CRuntimeClass*>& Registry() {
  // Built on first use, because registrations run while other source files' static objects are
  // being initialised.
  static std::map<std::string, const CRuntimeClass*> classes;
  return classes;
}

}  // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* other) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->base)
    if (c == other) return true;
  return false;
}

void CRuntimeClass::Register(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr || runtimeClass->className == nullptr) return;
  std::lock_guard<std::mutex> guard(RegistryLock());
  // Stores the pointer itself, so the class record must outlive the registry; a repeated name
  // replaces the earlier entry.
  Registry()[runtimeClass->className] = runtimeClass;
}

const CRuntimeClass* CRuntimeClass::Find(const std::string& className) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto found = Registry().find(className);
  return found == Registry().end() ? nullptr : found->second;
}

void CObject::Serialize(CArchiveStream&) {}
