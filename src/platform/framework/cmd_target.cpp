/*
 * Gives the root message map, one default entry and no base, which GetMessageMap returns for
 * classes declaring none.
 */
#include "platform/framework/cmd_target.h"

const framework::MessageMap* CCmdTarget::GetThisMessageMap() {
  static const framework::MessageMapEntry kEntries[] = {framework::MessageMapEntry{}};
  static const framework::MessageMap kMap{nullptr, kEntries};
  return &kMap;
}

const framework::MessageMap* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}
