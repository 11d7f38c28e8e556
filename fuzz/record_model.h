// SPDX-License-Identifier: Apache-2.0
// A plain model of what a QXApplication holds, hidden fields included (the
// scope name, which has no getter, and the names or number string behind a
// clear flag), and the check of a record's getters against it.
#ifndef QX_FUZZ_RECORD_MODEL_H_
#define QX_FUZZ_RECORD_MODEL_H_

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "appclient/qxappclient.h"
#include "number_model.h"

namespace qxmodel {

// The record's texts. All but the scope name have a getter. The fuzzers
// decode a field from the input by its value, so new fields go at the end;
// the instance, subclient and backup set names stand in the order the
// named inits store them.
enum Field {
  kClient,
  kInstance,
  kSubclient,
  kBackupSet,
  kShortClient,
  kAppTypeName,
  kNumber,
  kScope
};
constexpr int kGetterFields = kNumber + 1;  // the fields before kScope have a getter
constexpr int kFields = kScope + 1;

struct RecordModel {
  std::string scope;
  std::optional<std::string> client;
  int appType = 0;
  std::string instance, subclient, backupSet, number, shortClient, appTypeName;
  std::array<int, 4> ids{};  // client, instance, subclient, backup set
  bool hasNames = false, hasNumber = false;

  // The field's text; the client name must be held.
  std::string& text(Field field) {
    switch (field) {
      case kClient:
        return *client;
      case kInstance:
        return instance;
      case kSubclient:
        return subclient;
      case kBackupSet:
        return backupSet;
      case kShortClient:
        return shortClient;
      case kAppTypeName:
        return appTypeName;
      case kNumber:
        return number;
      case kScope:
        break;
    }
    return scope;
  }
  std::string const& text(Field field) const { return const_cast<RecordModel&>(*this).text(field); }

  // What a received message does to the parts it leaves at 0: each is as in
  // a new record, so that nothing of what the record held before stays.
  void emptyPartsLeftOut(bool namesCame, bool numberCame) {
    if (!namesCame) {
      scope.clear();
      client.reset();
      appType = 0;
      instance.clear();
      subclient.clear();
      backupSet.clear();
    }
    if (!numberCame) number.clear();
  }
};

// What the field's getter returns; the scope name, having none, gives null.
inline char const* getText(QXApplication const& record, Field field) {
  switch (field) {
    case kClient:
      return record.getClient();
    case kInstance:
      return record.getInstance();
    case kSubclient:
      return record.getSubclient();
    case kBackupSet:
      return record.getBackupSet();
    case kShortClient:
      return record.getShortClient();
    case kAppTypeName:
      return record.getAppTypeName();
    case kNumber:
      return record.getAppNumberString();
    case kScope:
      break;
  }
  return nullptr;
}

// A fixed field holds a NUL within its capacity, and the expected text.
inline bool holds(char const* text, std::size_t capacity, std::string const& expected) {
  return text != nullptr && strnlen(text, capacity) < capacity && expected == text;
}

// The first getter of record that does not show model, or null when all do.
// The number string and its readers follow hasNumber; what hides behind a
// clear flag, and the scope name, a caller checks by other means.
inline char const* recordMismatch(QXApplication const& record, RecordModel const& model) {
  constexpr std::size_t kName = QXApplication::kNameCapacity;
  char const* const client = record.getClient();
  if (model.client ? client == nullptr || *model.client != client : client != nullptr) {
    return "client name";
  }
  if (!holds(record.getInstance(), kName, model.instance)) return "instance name";
  if (!holds(record.getSubclient(), kName, model.subclient)) return "subclient name";
  if (!holds(record.getBackupSet(), kName, model.backupSet)) return "backup set name";
  if (model.shortClient != record.getShortClient()) return "short client name";
  if (model.appTypeName != record.getAppTypeName()) return "application type name";
  if (record.getAppType() != QXAppType{model.appType}) return "application type";

  if (model.hasNumber
          ? !holds(record.getAppNumberString(), QXApplication::kNumberCapacity, model.number)
          : record.getAppNumberString() != nullptr) {
    return "number string";
  }
  if (record.getVorlenID() != (model.hasNumber ? vorlenID(model.number) : 0)) return "vorlen id";
  if (record.getAppNumber() != (model.hasNumber ? appNumber(model.number) : 0)) {
    return "application number";
  }

  std::array<int, 4> four{};
  record.getNumerics(&four[0], &four[1], &four[2], &four[3]);
  std::array<int, 3> three{};
  record.getNumerics(&three[0], &three[1], &three[2]);
  if (four != model.ids || three != std::array<int, 3>{model.ids[0], model.ids[2], model.ids[3]}) {
    return "getNumerics";
  }
  if (std::array<int, 4>{record.getClientID(), record.getInstanceID(), record.getSubclientID(),
                         record.getBkpSetID()} != model.ids) {
    return "id getters";
  }
  return nullptr;
}

}  // namespace qxmodel

#endif  // QX_FUZZ_RECORD_MODEL_H_
