// CCmdTarget: the root of every class with a message map (windows, dialogs, the application).
#pragma once

#include "platform/framework/message_map.h"

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // The root table: no entries, no base.
  static const framework::MessageMap* GetThisMessageMap();
  // The table of the object's most derived class that declares one.
  virtual const framework::MessageMap* GetMessageMap() const;
};
