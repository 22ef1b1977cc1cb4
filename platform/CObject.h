#pragma once

// The object layer of the archive: classes that the document file stores as objects derive
// from CObject and describe themselves with a CRuntimeClass (name, schema, factory, base).
// A class registers its runtime class once (IMPLEMENT_SERIAL), so that a load can make an
// object of the class an object tag names. Versionable classes accept any stored schema and
// check it themselves (CArchiveStream::GetObjectSchema); the others refuse a different one.

#include <cstdint>
#include <string>

class CArchiveStream;
class CObject;

struct CRuntimeClass {
  const char* className;
  uint16_t schema;
  bool versionable;
  CObject* (*create)();  // null: cannot be loaded
  const CRuntimeClass* base;

  bool IsDerivedFrom(const CRuntimeClass* other) const;

  // Registry of loadable classes, by name (exact).
  static void Register(const CRuntimeClass* runtimeClass);
  static const CRuntimeClass* Find(const std::string& className);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const = 0;
  virtual void Serialize(CArchiveStream& archive);
  bool IsKindOf(const CRuntimeClass* runtimeClass) const {
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
  }
};

// In the class body.
#define DECLARE_SERIAL(theClass)                                               \
 public:                                                                       \
  static const CRuntimeClass classInfo;                                        \
  const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; } \
  static CObject* CreateObject();                                              \
                                                                               \
 private:

// In the source file; baseInfo: the base's runtime class or null.
#define IMPLEMENT_SERIAL(theClass, baseInfo, schemaNumber, isVersionable)                  \
  CObject* theClass::CreateObject() { return new theClass; }                               \
  const CRuntimeClass theClass::classInfo = {#theClass, schemaNumber, isVersionable,       \
                                             &theClass::CreateObject, baseInfo};           \
  namespace {                                                                              \
  const bool theClass##Registered = (CRuntimeClass::Register(&theClass::classInfo), true); \
  }
