// Message maps: which member handles which command, timer or destroy message of a class, as a
// table chained to the base class's table. The framework looks an event up in the most derived
// class's table first and goes down the chain; the first matching entry handles it.
//
// In the class:         DECLARE_MESSAGE_MAP()   (leaves the access at public)
// In its source file:   BEGIN_MESSAGE_MAP(CLoaderDlg, CDialog)
//                         ON_BN_CLICKED(1009, &CLoaderDlg::OnDownload)
//                         ON_WM_TIMER()
//                         ON_WM_DESTROY()
//                       END_MESSAGE_MAP()
#pragma once

#include <functional>
#include <type_traits>

#include "platform/win_types.h"

class CCmdTarget;

namespace framework {

struct MessageMapEntry {
  UINT message = 0;  // WM_COMMAND, WM_TIMER or WM_DESTROY; 0 ends a table
  UINT code = 0;     // WM_COMMAND: the notification code (BN_CLICKED)
  int id = 0;        // WM_COMMAND: the control id
  // The framework's own entries (the dialog's OK and Cancel) run on the user-interface thread;
  // the application's command and timer handlers run on the handler thread.
  bool onUiThread = false;
  // Calls the handler on `target`; `argument` is the timer id of WM_TIMER.
  std::function<void(CCmdTarget& target, UINT_PTR argument)> call;
};

struct MessageMap {
  const MessageMap* (*base)();     // the base class's table; null at the root
  const MessageMapEntry* entries;  // ended by an entry whose message is 0
};

// The first entry for the event in `map` or in the tables it chains to, derived first; null
// when none handles it. `code` and `id` count for WM_COMMAND only.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, int id);

template <class T, class Owner>
MessageMapEntry CommandEntry(int id, UINT code, void (Owner::*handler)()) {
  static_assert(std::is_base_of_v<Owner, T>, "the handler must be a member of the class");
  return {WM_COMMAND, code, id, false,
          [handler](CCmdTarget& target, UINT_PTR) { (static_cast<T&>(target).*handler)(); }};
}

template <class T, class Owner, class TimerId>
MessageMapEntry TimerEntry(void (Owner::*handler)(TimerId)) {
  static_assert(std::is_base_of_v<Owner, T>, "the handler must be a member of the class");
  static_assert(std::is_same_v<TimerId, UINT_PTR> || std::is_same_v<TimerId, UINT>,
                "OnTimer takes the timer id as UINT_PTR or UINT");
  return {WM_TIMER, 0, 0, false, [handler](CCmdTarget& target, UINT_PTR timerId) {
            (static_cast<T&>(target).*handler)(static_cast<TimerId>(timerId));
          }};
}

template <class T, class Owner>
MessageMapEntry DestroyEntry(void (Owner::*handler)()) {
  static_assert(std::is_base_of_v<Owner, T>, "the handler must be a member of the class");
  return {WM_DESTROY, 0, 0, true,
          [handler](CCmdTarget& target, UINT_PTR) { (static_cast<T&>(target).*handler)(); }};
}

}  // namespace framework

// Marks a message handler in a class declaration; it means nothing to the compiler.
#define afx_msg

#define DECLARE_MESSAGE_MAP()                                \
 public:                                                     \
  static const ::framework::MessageMap* GetThisMessageMap(); \
  const ::framework::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                     \
  const ::framework::MessageMap* theClass::GetMessageMap() const { \
    return GetThisMessageMap();                                    \
  }                                                                \
  const ::framework::MessageMap* theClass::GetThisMessageMap() {   \
    using ThisClass [[maybe_unused]] = theClass;                   \
    using TheBaseClass = baseClass;                                \
    static const ::framework::MessageMapEntry kEntries[] = {
#define ON_BN_CLICKED(id, memberFxn) \
  ::framework::CommandEntry<ThisClass>((id), BN_CLICKED, (memberFxn)),
#define ON_WM_TIMER() ::framework::TimerEntry<ThisClass>(&ThisClass::OnTimer),
#define ON_WM_DESTROY() ::framework::DestroyEntry<ThisClass>(&ThisClass::OnDestroy),

#define END_MESSAGE_MAP()                                                                \
  ::framework::MessageMapEntry {}                                                        \
  }                                                                                      \
  ;                                                                                      \
  static const ::framework::MessageMap kMap{&TheBaseClass::GetThisMessageMap, kEntries}; \
  return &kMap;                                                                          \
  }
