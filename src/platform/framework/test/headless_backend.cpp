/*
 * Implements a windowless backend in which each dialog gets a View that turns the framework's view
 * calls into Event entries in one ordered list, while the model stays the source of texts, states,
 * timers and icons. Queries build a Snapshot from the active dialog's model each time, or fall
 * back to the snapshot a View leaves when it is destroyed. Input and ForwardInput hand out a
 * test's queued actions one per call. Perform records each command or tick before the model acts,
 * then rewrites that entry with the outcome. Wait and Wake pair through a mutex-guarded flag, so
 * the loop sleeps until it is woken.
 */
#include "platform/framework/test/headless_backend.h"

#include <algorithm>

#include "platform/framework/ui_thread.h"

namespace framework::test {

struct HeadlessBackend::Snapshot {
  UINT dialog = 0;
  std::map<int, std::wstring> texts;  // controls with an id
  std::map<int, bool> enabled;
  int progressPos = 0;
  int progressLower = 0;
  int progressUpper = 100;
  std::map<UINT_PTR, UINT> timers;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;

  // A null model gives the empty state: dialog 0, position 0, range 0 to 100, and no texts, timers
  // or icons.
  explicit Snapshot(const DialogModel* model = nullptr) {
    if (model == nullptr) return;
    const DialogTemplate& dialogTemplate = model->Template();
    dialog = dialogTemplate.id;
    bool barSeen = false;
    for (std::size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
      const ControlTemplate& control = dialogTemplate.controls[i];
      const ControlState& state = model->Controls()[i];
      // Only the first progress bar in template order is reported.
      if (control.kind == ControlKind::ProgressBar && !barSeen) {
        barSeen = true;
        progressPos = state.position;
        progressLower = state.lower;
        progressUpper = state.upper;
      }
      // Controls with IDC_STATIC are left out, so texts and enabled are keyed only by real ids.
      if (control.id == IDC_STATIC) continue;
      texts[control.id] = state.text;
      enabled[control.id] = state.enabled;
    }
    timers = model->Timers();
    bigIcon = model->Icon(true);
    smallIcon = model->Icon(false);
  }
};

class HeadlessBackend::View : public DialogView {
 public:
  View(HeadlessBackend& backend, DialogModel& model) : m_backend(backend), m_model(model) {}

  ~View() override {
    // The dialog goes: what it showed last stays to be asked.
    m_backend.m_lastGone = std::make_shared<const Snapshot>(&m_model);
  }

  DialogModel& Model() { return m_model; }

  void Show() override { Record(EventKind::Shown); }
  void Hide() override {}

  void End(int result) override {
    // Kept for LastResult, which stays after the dialog has gone.
    m_backend.m_lastResult = result;
    Record(EventKind::Ended, result);
  }

  // Nothing is recorded here, because texts are read from the model whenever a refresh or a query
  // snapshots it.
  void SetText(int /*id*/, const std::wstring& /*text*/) override {}

  void Enable(int id, bool enabled) override { Record(EventKind::Enable, id, enabled ? 1 : 0); }

  void SetProgressRange(int id, int lower, int upper) override {
    Event event = Make(EventKind::ProgressRange, id, lower);
    event.upper = upper;
    m_backend.Record(std::move(event));
  }

  void SetProgressPos(int id, int position) override {
    Record(EventKind::ProgressPos, id, position);
  }

  void Refreshed() override {
    const Snapshot now(&m_model);
    Event event = Make(EventKind::Refresh);
    event.texts = now.texts;
    event.enabled = now.enabled;
    m_backend.Record(std::move(event));
  }

  void QueuedCommandDone(int id, CommandOutcome outcome) override {
    const bool taken = outcome == CommandOutcome::kTaken;
    // Only kTaken counts as a delivered Command. Any other outcome of a queued command is recorded
    // as CommandRefused, with the outcome in value.
    Record(taken ? EventKind::Command : EventKind::CommandRefused, id, static_cast<int>(outcome));
  }

  void TimerStarted(UINT_PTR timerId, UINT periodMs) override {
    Record(EventKind::TimerStarted, static_cast<int>(timerId), static_cast<int>(periodMs));
  }

  void TimerKilled(UINT_PTR timerId) override {
    Record(EventKind::TimerKilled, static_cast<int>(timerId));
  }

  void SetIcon(HICON icon, bool big) override {
    Event event = Make(EventKind::Icon, 0, big ? 1 : 0);
    event.icon = icon;
    m_backend.Record(std::move(event));
  }

  void Center() override { Record(EventKind::Centred); }

  Event Make(EventKind kind, int id = 0, int value = 0) const {
    Event event;
    event.kind = kind;
    event.dialog = m_model.Template().id;
    event.id = id;
    event.value = value;
    return event;
  }

 private:
  void Record(EventKind kind, int id = 0, int value = 0) {
    m_backend.Record(Make(kind, id, value));
  }

  HeadlessBackend& m_backend;
  DialogModel& m_model;
};

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Queue(UserAction action) {
  m_actions.push_back(std::move(action));
}

CommandOutcome HeadlessBackend::Inject(const UserAction& action) {
  // Stays kEnded when no dialog is active, while a Call action runs without needing a dialog.
  CommandOutcome outcome = CommandOutcome::kEnded;
  // Capturing by reference holds because CallOnUiThread returns only once the operation is done.
  CallOnUiThread([&] {
    if (action.kind == UserAction::Kind::Call) {
      if (action.call) action.call();
      outcome = CommandOutcome::kTaken;
    } else if (DialogModel* active = ActiveDialog()) {
      outcome = Perform(*active, action);
    }
  });
  return outcome;
}

CommandOutcome HeadlessBackend::Perform(DialogModel& model, const UserAction& action) {
  if (action.kind == UserAction::Kind::Call) {
    if (action.call) action.call();
    return CommandOutcome::kTaken;
  }
  const bool tick = action.kind == UserAction::Kind::Tick;
  int id = action.id;
  if (action.kind == UserAction::Kind::Escape) id = IDCANCEL;
  if (action.kind == UserAction::Kind::Close) id = CloseCommand(model.Template());
  // Recorded before the framework acts on it, so that what an OK or Cancel does follows it.
  Event recorded;
  recorded.kind = tick ? EventKind::Tick : EventKind::Command;
  recorded.dialog = model.Template().id;
  recorded.id = id;
  m_events.push_back(std::move(recorded));
  // An index, not a reference, because the model's Command or Tick may record more events and the
  // vector may reallocate.
  const std::size_t index = m_events.size() - 1;
  const CommandOutcome outcome =
      tick ? model.Tick(static_cast<UINT_PTR>(action.id)) : model.Command(id);
  Event& event = m_events[index];
  event.value = static_cast<int>(outcome);
  // kQueued turns the entry into CommandQueued whether it was a command or a tick. Other outcomes
  // that are not kTaken become TickRefused or CommandRefused.
  if (outcome == CommandOutcome::kQueued) {
    event.kind = EventKind::CommandQueued;
  } else if (outcome != CommandOutcome::kTaken) {
    event.kind = tick ? EventKind::TickRefused : EventKind::CommandRefused;
  }
  return outcome;
}

// --- The scripted user's side of the modal loop ------------------------------------------------

void HeadlessBackend::Wait(DialogView& /*active*/,
                           std::optional<TimerClock::time_point> /*deadline*/, bool /*wantInput*/) {
  // The user waits while a handler runs: what it carries over and its end wake the loop.
  std::unique_lock<std::mutex> lock(m_wakeMutex);
  // The flag keeps a Wake that comes before Wait from being lost, and several wakes before one
  // wait collapse into one.
  m_woken.wait(lock, [&] { return m_wakeWaits; });
  m_wakeWaits = false;
}

void HeadlessBackend::Wake() {
  std::lock_guard<std::mutex> lock(m_wakeMutex);
  m_wakeWaits = true;
  m_woken.notify_all();
}

InputState HeadlessBackend::Input(std::string& cause) {
  // `cause` is written only when the script has run out.
  if (!m_actions.empty()) return InputState::kReady;
  cause = "the scripted user ran out of actions";
  return InputState::kEnded;
}

void HeadlessBackend::ForwardInput(DialogView& /*active*/) {
  // Called after Input answered kReady, so the queue is not empty. The action is used up even when
  // no dialog is active.
  UserAction action = std::move(m_actions.front());
  m_actions.pop_front();
  if (DialogModel* active = ActiveDialog()) Perform(*active, action);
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
    // Collects the positions of every progress bar of every dialog, in record order.
    if (event.kind == EventKind::ProgressPos) positions.push_back(event.value);
  }
  return positions;
}

std::vector<std::wstring> HeadlessBackend::RefreshedTexts(int id) const {
  std::vector<std::wstring> texts;
  for (const Event& event : m_events) {
    if (event.kind != EventKind::Refresh) continue;
    auto found = event.texts.find(id);
    // Refreshes that lack `id` add nothing, so the indexes need not line up with the Refresh
    // events.
    if (found != event.texts.end()) texts.push_back(found->second);
  }
  return texts;
}

void HeadlessBackend::Beep(UINT type) {
  Event event;
  event.kind = EventKind::Beep;
  // CurrentDialog falls back to the last dialog gone, so a beep after a dialog ended carries that
  // dialog's id. It is 0 only before any dialog.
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

HeadlessBackend::Snapshot HeadlessBackend::Current() const {
  // A fresh Snapshot is built for each query and copies the maps. The active dialog wins over the
  // last one gone, and before any dialog the empty default answers.
  if (const DialogModel* active = ActiveDialog()) return Snapshot(active);
  return m_lastGone ? *m_lastGone : Snapshot();
}

UINT HeadlessBackend::CurrentDialog() const {
  return Current().dialog;
}

std::wstring HeadlessBackend::Text(int id) const {
  const Snapshot state = Current();
  auto found = state.texts.find(id);
  // Empty for an unknown id or for an IDC_STATIC control.
  return found != state.texts.end() ? found->second : std::wstring();
}

bool HeadlessBackend::Enabled(int id) const {
  const Snapshot state = Current();
  auto found = state.enabled.find(id);
  // False for an id that is not in the dialog.
  return found != state.enabled.end() && found->second;
}

int HeadlessBackend::ProgressPos() const {
  return Current().progressPos;
}

std::pair<int, int> HeadlessBackend::ProgressRange() const {
  const Snapshot state = Current();
  return {state.progressLower, state.progressUpper};
}

std::map<UINT_PTR, UINT> HeadlessBackend::ActiveTimers() const {
  return Current().timers;
}

HICON HeadlessBackend::Icon(bool big) const {
  const Snapshot state = Current();
  return big ? state.bigIcon : state.smallIcon;
}

std::unique_ptr<DialogView> HeadlessBackend::CreateView(DialogModel& dialog) {
  // The view keeps references to this backend and to `dialog`, so both must outlive it.
  return std::make_unique<View>(*this, dialog);
}

}  // namespace framework::test
