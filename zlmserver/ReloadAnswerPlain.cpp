/*
 * Serialises the complete tables anew for each reload request, while the ZLM_SERVER_KEPT_ANSWER
 * build setting decides at compile time whether the server gets this builder or the keeping one.
 */
#include "ReloadAnswer.h"

#include "ServerMessages.h"

namespace {

class CPlainReloadAnswer : public IReloadAnswer {
 public:
  std::vector<uint8_t> Build(CDatabaseMsg& tables,
                             const std::vector<DB_RELATION_ENTRY>& relations) override {
    return CServerMessages::Database(tables, DB_ADDNEW, relations, 0, 0);
  }
};

}  // namespace

std::unique_ptr<IReloadAnswer> NewPlainReloadAnswer() {
  return std::make_unique<CPlainReloadAnswer>();
}

std::unique_ptr<IReloadAnswer> NewReloadAnswer() {
#if ZLM_SERVER_KEPT_ANSWER
  return NewKeptReloadAnswer();
#else
  return NewPlainReloadAnswer();
#endif
}
