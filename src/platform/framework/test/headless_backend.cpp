#include "platform/framework/test/headless_backend.h"

#include <algorithm>

namespace framework::test {

struct HeadlessBackend::DialogState {
  UINT dialog = 0;
  int closeCommand = IDCANCEL;
  std::map<int, std::wstring> texts;  // controls with an id
  std::map<int, bool> enabled;
  int progressPos = 0;
  int progressLower = 0;
  int progressUpper = 100;
  std::map<UINT_PTR, UINT> timers;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  bool ended = false;
};

class HeadlessBackend::View : public DialogView {
 public:
  View(HeadlessBackend& backend, const DialogTemplate& dialog, DialogEvents& events)
      : m_backend(backend), m_events(events), m_state(std::make_shared<DialogState>()) {
    m_state->dialog = dialog.id;
    m_state->closeCommand = CloseCommand(dialog);
    for (const ControlTemplate& control : dialog.controls) {
      if (control.id == IDC_STATIC) continue;
      m_state->texts[control.id] = control.text;
      m_state->enabled[control.id] = (control.style & WS_DISABLED) == 0;
    }
  }

  ~View() override { Leave(); }

  void RunModal() override {
    m_backend.m_stack.emplace_back(m_state.get(), &m_events);
    Record(EventKind::Shown);
    while (!m_state->ended) {
      if (!m_backend.m_posted.empty()) {
        std::function<void()> call = std::move(m_backend.m_posted.front());
        m_backend.m_posted.pop_front();
        call();
        continue;
      }
      if (m_backend.m_actions.empty()) {
        // The script is over while the dialog still shows: give up on it.
        m_events.Abandon(-1);
        break;
      }
      UserAction action = std::move(m_backend.m_actions.front());
      m_backend.m_actions.pop_front();
      m_backend.Perform(*m_state, m_events, action);
    }
    Leave();
  }

  void End(int result) override {
    m_state->ended = true;
    m_backend.m_lastEnded = m_state;
    m_backend.m_lastResult = result;
    Record(EventKind::Ended, result);
  }

  void SetText(int id, const std::wstring& text) override { m_state->texts[id] = text; }

  void Enable(int id, bool enabled) override {
    m_state->enabled[id] = enabled;
    Record(EventKind::Enable, id, enabled ? 1 : 0);
  }

  void SetProgressRange(int id, int lower, int upper) override {
    m_state->progressLower = lower;
    m_state->progressUpper = upper;
    Event event = Make(EventKind::ProgressRange, id, lower);
    event.upper = upper;
    m_backend.Record(std::move(event));
  }

  void SetProgressPos(int id, int position) override {
    m_state->progressPos = position;
    Record(EventKind::ProgressPos, id, position);
  }

  void Refreshed() override {
    Event event = Make(EventKind::Refresh);
    event.texts = m_state->texts;
    event.enabled = m_state->enabled;
    m_backend.Record(std::move(event));
  }

  void StartTimer(UINT_PTR timerId, UINT periodMs) override {
    m_state->timers[timerId] = periodMs;
    Record(EventKind::TimerStarted, static_cast<int>(timerId), static_cast<int>(periodMs));
  }

  void KillTimer(UINT_PTR timerId) override {
    m_state->timers.erase(timerId);
    Record(EventKind::TimerKilled, static_cast<int>(timerId));
  }

  void SetIcon(HICON icon, bool big) override {
    (big ? m_state->bigIcon : m_state->smallIcon) = icon;
    Event event = Make(EventKind::Icon, 0, big ? 1 : 0);
    event.icon = icon;
    m_backend.Record(std::move(event));
  }

  void Center() override { Record(EventKind::Centred); }

 private:
  Event Make(EventKind kind, int id = 0, int value = 0) const {
    Event event;
    event.kind = kind;
    event.dialog = m_state->dialog;
    event.id = id;
    event.value = value;
    return event;
  }
  void Record(EventKind kind, int id = 0, int value = 0) {
    m_backend.Record(Make(kind, id, value));
  }

  void Leave() {
    auto& stack = m_backend.m_stack;
    std::erase_if(stack, [&](const auto& showing) { return showing.first == m_state.get(); });
  }

  HeadlessBackend& m_backend;
  DialogEvents& m_events;
  std::shared_ptr<DialogState> m_state;
};

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Queue(UserAction action) {
  m_actions.push_back(std::move(action));
}

bool HeadlessBackend::Inject(const UserAction& action) {
  if (action.kind == UserAction::Kind::Call) {
    if (action.call) action.call();
    return true;
  }
  if (m_stack.empty()) return false;
  return Perform(*m_stack.back().first, *m_stack.back().second, action);
}

bool HeadlessBackend::Perform(DialogState& dialog, DialogEvents& events, const UserAction& action) {
  Event event;
  event.dialog = dialog.dialog;
  switch (action.kind) {
    case UserAction::Kind::Call:
      if (action.call) action.call();
      return true;
    case UserAction::Kind::Tick: {
      event.kind = EventKind::Tick;
      event.id = action.id;
      // Recorded before the handler runs, so that what the handler does follows it.
      m_events.push_back(event);
      const std::size_t index = m_events.size() - 1;
      const bool taken = events.Tick(static_cast<UINT_PTR>(action.id));
      if (!taken) m_events[index].kind = EventKind::TickRefused;
      return taken;
    }
    case UserAction::Kind::Press:
    case UserAction::Kind::Escape:
    case UserAction::Kind::Close:
      break;
  }
  int command = action.id;
  if (action.kind == UserAction::Kind::Escape) command = IDCANCEL;
  if (action.kind == UserAction::Kind::Close) command = dialog.closeCommand;
  event.kind = EventKind::Command;
  event.id = command;
  // A disabled button cannot be pressed, as in the window and the terminal.
  if (action.kind == UserAction::Kind::Press) {
    const auto state = dialog.enabled.find(command);
    if (state != dialog.enabled.end() && !state->second) {
      event.kind = EventKind::CommandRefused;
      m_events.push_back(event);
      return false;
    }
  }
  m_events.push_back(event);
  const std::size_t index = m_events.size() - 1;
  const bool taken = events.Command(command);
  if (!taken) m_events[index].kind = EventKind::CommandRefused;
  return taken;
}

std::vector<Event> HeadlessBackend::EventsOf(EventKind kind) const {
  std::vector<Event> found;
  for (const Event& event : m_events) {
    if (event.kind == kind) found.push_back(event);
  }
  return found;
}

std::vector<int> HeadlessBackend::ProgressPositions() const {
  std::vector<int> positions;
  for (const Event& event : m_events) {
    if (event.kind == EventKind::ProgressPos) positions.push_back(event.value);
  }
  return positions;
}

std::vector<std::wstring> HeadlessBackend::RefreshedTexts(int id) const {
  std::vector<std::wstring> texts;
  for (const Event& event : m_events) {
    if (event.kind != EventKind::Refresh) continue;
    auto found = event.texts.find(id);
    if (found != event.texts.end()) texts.push_back(found->second);
  }
  return texts;
}

void HeadlessBackend::RecordBeep(UINT type) {
  Event event;
  event.kind = EventKind::Beep;
  event.dialog = CurrentDialog();
  event.id = static_cast<int>(type);
  Record(std::move(event));
}

void HeadlessBackend::RecordUpdate(bool started, DWORD tick) {
  Event event;
  event.kind = started ? EventKind::UpdateStarted : EventKind::UpdateEnded;
  event.dialog = CurrentDialog();
  event.value = static_cast<int>(tick);
  Record(std::move(event));
}

void HeadlessBackend::Record(Event event) {
  m_events.push_back(std::move(event));
}

const HeadlessBackend::DialogState* HeadlessBackend::Current() const {
  if (!m_stack.empty()) return m_stack.back().first;
  return m_lastEnded.get();
}

UINT HeadlessBackend::CurrentDialog() const {
  const DialogState* state = Current();
  return state != nullptr ? state->dialog : 0;
}

std::wstring HeadlessBackend::Text(int id) const {
  const DialogState* state = Current();
  if (state == nullptr) return {};
  auto found = state->texts.find(id);
  return found != state->texts.end() ? found->second : std::wstring();
}

bool HeadlessBackend::Enabled(int id) const {
  const DialogState* state = Current();
  if (state == nullptr) return false;
  auto found = state->enabled.find(id);
  return found != state->enabled.end() && found->second;
}

int HeadlessBackend::ProgressPos() const {
  const DialogState* state = Current();
  return state != nullptr ? state->progressPos : 0;
}

std::pair<int, int> HeadlessBackend::ProgressRange() const {
  const DialogState* state = Current();
  if (state == nullptr) return {0, 100};
  return {state->progressLower, state->progressUpper};
}

std::map<UINT_PTR, UINT> HeadlessBackend::ActiveTimers() const {
  const DialogState* state = Current();
  return state != nullptr ? state->timers : std::map<UINT_PTR, UINT>{};
}

HICON HeadlessBackend::Icon(bool big) const {
  const DialogState* state = Current();
  if (state == nullptr) return nullptr;
  return big ? state->bigIcon : state->smallIcon;
}

std::unique_ptr<DialogView> HeadlessBackend::CreateView(const DialogTemplate& dialog,
                                                        DialogEvents& events) {
  auto view = std::make_unique<View>(*this, dialog, events);
  return view;
}

void HeadlessBackend::PostToUiThread(std::function<void()> call) {
  m_posted.push_back(std::move(call));
}

ScopedHeadlessBackend::ScopedHeadlessBackend() : m_previous(CurrentWindowBackend()) {
  InstallWindowBackend(this);
}

ScopedHeadlessBackend::~ScopedHeadlessBackend() {
  InstallWindowBackend(m_previous);
}

}  // namespace framework::test
