/*
 * Lays a dialog template out as plain text lines for a terminal. The constructor runs once per
 * template. It pairs static texts as labels with edits and progress bars, and gives every other
 * visible control a parent: the smallest group box around it, or the dialog. Arrange then turns
 * that tree into Blocks: group boxes, pictures, and rows of controls whose tops lie within
 * kRowSlack. Render walks the blocks with the current ControlStates, indexed like the template's
 * controls, and produces indented lines padded for alignment and cut to the width. CompactMarks
 * and ProgressLine give short one-line forms.
 */
#include "platform/framework/terminal/panel_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "platform/framework/resources.h"
#include "platform/framework/terminal/terminal_text.h"

namespace framework::terminal {

namespace {

// Controls whose tops lie this close (in dialog units) stand on one line.
constexpr int kRowSlack = 3;
// A label ends at most this far above its control, starting about where it does, or stands
// level with it at most this far to its left.
constexpr int kLabelGapAbove = 4;
constexpr int kLabelGapLeft = 8;
constexpr int kLabelSlack = 4;
// The panel is at least this wide, for the texts aligned right.
constexpr std::size_t kMinimumWidth = 40;
// The columns by which each group level indents its contents.
constexpr std::size_t kIndent = 2;

bool Visible(const ControlTemplate& control) {
  // A hidden control is left out of the layout completely: it is never a label, a group, a mark or
  // the status line.
  return (control.style & WS_VISIBLE) != 0;
}

bool Inside(const ControlTemplate& inner, const ControlTemplate& outer) {
  // The edges count as inside, so a control exactly the size of a group box lies inside it.
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
         inner.y + inner.cy <= outer.y + outer.cy;
}

// The label text as shown in front of its control: "Status: ".
std::string LabelText(const std::wstring& text) {
  std::string label = TerminalText(text);
  // An empty label gives no prefix at all, not a lone ": ".
  if (label.empty()) return label;
  // For example, both "Status" and "Status:" become "Status: ".
  if (label.back() != ':') label += ':';
  return label + " ";
}

}  // namespace

bool IsVisibleButton(const ControlTemplate& control) {
  return (control.kind == ControlKind::PushButton || control.kind == ControlKind::DefPushButton) &&
         (control.style & WS_VISIBLE) != 0;
}

char ButtonKey(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c == L'&' || c == L' ') continue;  // a mnemonic marker, leading blanks
    // Only an ASCII letter or digit can be a key, and the first other character ends the search.
    // "&Cancel" gives 'c', "  E&xit" gives 'e', and "?Help" gives '?'.
    if (c < 0x80 && std::iswalnum(static_cast<wint_t>(c))) {
      return static_cast<char>(std::towlower(static_cast<wint_t>(c)));
    }
    break;
  }
  return '?';
}

std::string ButtonName(const std::wstring& text) {
  std::wstring shown;
  for (wchar_t c : text) {
    // Every '&' is dropped, so "&Save" shows as "Save".
    if (c != L'&') shown += c;
  }
  return TerminalText(shown);
}

std::string ButtonText(const std::wstring& text, bool enabled) {
  const std::string key(1, ButtonKey(text));
  // For example, "&Retry" shows as "[r] Retry" when enabled and "(r) Retry disabled" when not.
  if (enabled) return "[" + key + "] " + ButtonName(text);
  return "(" + key + ") " + ButtonName(text) + " disabled";
}

int ProgressPercent(const ControlState& bar) {
  // An empty or inverted range reads as 0 percent, which also avoids dividing by zero.
  if (bar.upper <= bar.lower) return 0;
  // The width of long long keeps upper minus lower from overflowing even when the range spans all
  // of int.
  const long long span = static_cast<long long>(bar.upper) - bar.lower;
  const long long done =
      std::clamp<long long>(bar.position - static_cast<long long>(bar.lower), 0, span);
  return static_cast<int>(done * 100 / span);
}

PanelLayout::PanelLayout(const DialogTemplate& dialog) : m_dialog(dialog) {
  const auto& controls = m_dialog.controls;
  const int count = static_cast<int>(controls.size());
  // -1 means the control has no label.
  m_labelOf.assign(controls.size(), -1);
  std::vector<bool> isLabel(controls.size(), false);

  // Labels: a static text ending just above an edit or a progress bar, or level with it and
  // just to its left.
  for (int s = 0; s < count; ++s) {
    const ControlTemplate& label = controls[s];
    // Each static text labels at most one control, because of the break below. A control takes the
    // first static text, in template order, that fits. Step marks never get a label.
    if (!Visible(label) || label.kind != ControlKind::StaticText) continue;
    for (int c = 0; c < count; ++c) {
      const ControlTemplate& target = controls[c];
      if (!Visible(target) || m_labelOf[c] != -1 || IsMark(c)) continue;
      if (target.kind != ControlKind::Edit && target.kind != ControlKind::ProgressBar) continue;
      // A negative gap means overlap or the wrong side. For example, a label at y 10 with height 8
      // ends at 18, so an edit at y 20 is 2 below it and counts if its x is within kLabelSlack.
      const int gapAbove = target.y - (label.y + label.cy);
      const int gapLeft = target.x - (label.x + label.cx);
      const bool above = gapAbove >= 0 && gapAbove <= kLabelGapAbove &&
                         std::abs(target.x - label.x) <= kLabelSlack;
      const bool left =
          std::abs(target.y - label.y) <= kRowSlack && gapLeft >= 0 && gapLeft <= kLabelGapLeft;
      if (above || left) {
        m_labelOf[c] = s;
        isLabel[s] = true;
        break;
      }
    }
  }

  // Every other visible control belongs to the smallest group box around it, or to the dialog.
  std::vector<int> parent(controls.size(), -2);  // -2: not drawn on its own
  for (int c = 0; c < count; ++c) {
    if (!Visible(controls[c]) || isLabel[c]) continue;
    // -1 is the dialog itself. smallest only matters once a group box has been found.
    parent[c] = -1;
    long long smallest = 0;
    for (int g = 0; g < count; ++g) {
      const ControlTemplate& group = controls[g];
      if (g == c || !Visible(group) || group.kind != ControlKind::GroupBox) continue;
      if (!Inside(controls[c], group)) continue;
      const long long area = static_cast<long long>(group.cx) * group.cy;
      // A group box lies inside a larger one only: two of one size cannot hold each other.
      if (controls[c].kind == ControlKind::GroupBox &&
          area <= static_cast<long long>(controls[c].cx) * controls[c].cy) {
        continue;
      }
      // The first enclosing group box wins, and then only a strictly smaller one replaces it, so
      // ties keep the earlier one.
      if (parent[c] == -1 || area < smallest) {
        parent[c] = g;
        smallest = area;
      }
    }
  }
  // Builds the whole block tree from the dialog level; Arrange recurses into each group box.
  m_blocks = Arrange(-1, parent);

  // The marks, left to right as they stand, and the status line.
  for (int c = 0; c < count; ++c) {
    // A parent other than -2 means the control is visible and not a label.
    if (parent[c] != -2 && IsMark(c)) m_marks.push_back(c);
  }
  std::stable_sort(m_marks.begin(), m_marks.end(), [&](int a, int b) {
    // Tops within kRowSlack count as one line and are ordered by x; otherwise the higher control
    // comes first.
    if (std::abs(controls[a].y - controls[b].y) > kRowSlack) return controls[a].y < controls[b].y;
    return controls[a].x < controls[b].x;
  });
  // The status line is the first visible control with the status role, in template order.
  for (int c = 0; c < count && m_status == -1; ++c) {
    if (Visible(controls[c]) && controls[c].role == ControlRole::kStatus) m_status = c;
  }
}

bool PanelLayout::IsMark(int index) const {
  return m_dialog.controls[index].role == ControlRole::kStepMark;
}

std::vector<PanelLayout::Block> PanelLayout::Arrange(int container,
                                                     const std::vector<int>& parent) const {
  const auto& controls = m_dialog.controls;
  std::vector<int> members;
  for (int c = 0; c < static_cast<int>(controls.size()); ++c) {
    // Only the container's direct members are taken here; a group box's own members are arranged
    // by the recursive call.
    if (parent[c] == container) members.push_back(c);
  }
  std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
    // Sorting top to bottom and then left to right is what the row grouping below relies on.
    if (controls[a].y != controls[b].y) return controls[a].y < controls[b].y;
    return controls[a].x < controls[b].x;
  });

  std::vector<Block> blocks;
  // rowTop is the top of the row's first control, so later controls are measured against it. Tops
  // 10, 12 and 14 give one row of 10 and 12, and a new row for 14, which is 4 below.
  int rowTop = 0;
  for (int c : members) {
    const ControlTemplate& control = controls[c];
    if (control.kind == ControlKind::GroupBox) {
      blocks.push_back({Block::Kind::Group, {c}, Arrange(c, parent)});
      continue;
    }
    if (control.kind == ControlKind::Picture) {
      blocks.push_back({Block::Kind::Picture, {c}, {}});
      continue;
    }
    // A group box or picture in between ends the row, because the last block is then not a Row.
    if (!blocks.empty() && blocks.back().kind == Block::Kind::Row &&
        std::abs(control.y - rowTop) <= kRowSlack) {
      blocks.back().controls.push_back(c);
      continue;
    }
    blocks.push_back({Block::Kind::Row, {c}, {}});
    rowTop = control.y;
  }
  for (Block& block : blocks) {
    // Rows were collected in top order, so each is sorted again by x alone. Groups and pictures
    // hold only one control.
    std::stable_sort(block.controls.begin(), block.controls.end(),
                     [&](int a, int b) { return controls[a].x < controls[b].x; });
  }
  return blocks;
}

std::string PanelLayout::ElementText(int index, const std::vector<ControlState>& states) const {
  const ControlTemplate& control = m_dialog.controls[index];
  const ControlState& state = states[index];
  const int label = m_labelOf[index];
  // Only edits and progress bars get labels, so only they use the prefix.
  const std::string prefix = label >= 0 ? LabelText(states[label].text) : std::string();
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return ButtonText(state.text, state.enabled);
    case ControlKind::Edit:
      // A step mark shows its text, or a blank, in brackets, with no label.
      if (IsMark(index)) return "[" + (state.text.empty() ? " " : TerminalText(state.text)) + "]";
      return prefix + TerminalText(state.text);
    case ControlKind::ProgressBar: {
      const int percent = ProgressPercent(state);
      // Rounded down, so the bar is full only at 100 percent.
      const int filled = percent * kBarCells / 100;
      std::string bar = prefix + "[";
      bar.append(static_cast<std::size_t>(filled), '#');
      bar.append(static_cast<std::size_t>(kBarCells - filled), '.');
      const std::string number = std::to_string(percent);
      // The percentage is padded to three columns: "  7%", " 45%", "100%".
      bar += "] " + std::string(3 - std::min<std::size_t>(3, number.size()), ' ') + number + "%";
      return bar;
    }
    case ControlKind::StaticText:
      // A static text that serves as a label never reaches this case, because its parent is -2 and
      // it belongs to no block.
      return TerminalText(state.text);
    case ControlKind::GroupBox:
    case ControlKind::Picture:
      break;
  }
  return {};
}

void PanelLayout::RenderBlocks(const std::vector<Block>& blocks, std::size_t indent,
                               const std::vector<ControlState>& states,
                               std::vector<Line>& out) const {
  for (const Block& block : blocks) {
    // Every block holds at least one control, so front() is always there.
    const int first = block.controls.front();
    switch (block.kind) {
      case Block::Kind::Group: {
        const std::string heading = TerminalText(states[first].text);
        // A group box with an empty heading just indents its children.
        if (!heading.empty()) out.push_back({indent, "-- " + heading + " --", SS_LEFT});
        RenderBlocks(block.children, indent + kIndent, states, out);
        break;
      }
      case Block::Kind::Picture:
        // A picture shows only its bitmap's text lines. A pixel bitmap or an unregistered id adds
        // nothing.
        if (const BitmapResource* bitmap = FindBitmap(m_dialog.controls[first].imageId)) {
          for (const std::wstring& line : bitmap->textLines) {
            out.push_back({indent, TerminalText(line), SS_LEFT});
          }
        }
        break;
      case Block::Kind::Row: {
        std::string text;
        int previous = -1;
        for (int c : block.controls) {
          const std::string piece = ElementText(c, states);
          if (piece.empty()) continue;
          // Adjacent step marks stand one space apart, for example "[x] [ ]"; other pieces stand
          // two apart.
          if (!text.empty()) text += previous >= 0 && IsMark(previous) && IsMark(c) ? " " : "  ";
          text += piece;
          previous = c;
        }
        if (text.empty()) break;
        const ControlTemplate& control = m_dialog.controls[first];
        // Only a row holding a single static text keeps its style's alignment bits; any other row
        // is aligned left.
        const bool aligned = block.controls.size() == 1 && control.kind == ControlKind::StaticText;
        out.push_back({indent, text, aligned ? (control.style & 0x3u) : SS_LEFT});
        break;
      }
    }
  }
}

std::vector<std::string> PanelLayout::Render(const std::vector<ControlState>& states,
                                             std::size_t width, bool live) const {
  std::vector<Line> lines;
  std::string caption = "== " + TerminalText(m_dialog.caption) + " ==";
  // The OK hint is shown only when the template's close command is IDOK.
  if (CloseCommand(m_dialog) == IDOK) caption += "  [o] OK";
  lines.push_back({0, caption, SS_LEFT});
  RenderBlocks(m_blocks, 0, states, lines);
  if (live) lines.push_back({0, "(a key's letter and Enter; Esc: Cancel)", SS_LEFT});

  // Only left-aligned lines widen the panel, so right-aligned and centred text aligns within the
  // width the other lines set, which is at least kMinimumWidth.
  std::size_t natural = kMinimumWidth;
  for (const Line& line : lines) {
    if (line.align == SS_LEFT) natural = std::max(natural, line.indent + Columns(line.text));
  }
  // The panel is never wider than the given width.
  const std::size_t panelWidth = std::min(natural, width);

  std::vector<std::string> panel;
  panel.reserve(lines.size());
  for (const Line& line : lines) {
    std::string text(line.indent, ' ');
    // For example, with a panel 40 wide, an indent of 2 and 10 columns of text, a right-aligned
    // line gets 28 spaces of padding and a centred one gets 14.
    const std::size_t room = panelWidth > line.indent ? panelWidth - line.indent : 0;
    const std::size_t used = Columns(line.text);
    if (line.align == SS_RIGHT && used < room) text.append(room - used, ' ');
    if (line.align == SS_CENTER && used < room) text.append((room - used) / 2, ' ');
    text += line.text;
    // Each line is cut to the full width, since a long line can still exceed it.
    panel.push_back(CutToColumns(text, width));
  }
  return panel;
}

std::string PanelLayout::CompactMarks(const std::vector<ControlState>& states) const {
  if (m_marks.empty()) return {};
  std::string marks = "[";
  for (int c : m_marks) {
    const std::string text = TerminalText(states[c].text);
    // Each mark takes one column, with "." for an empty one, as in "[xx.]".
    marks += text.empty() ? std::string(".") : CutToColumns(text, 1);
  }
  return marks + "]";
}

std::string PanelLayout::ProgressLine(int index, const std::vector<ControlState>& states) const {
  const int label = m_labelOf[index];
  std::string name = label >= 0 ? TerminalText(states[label].text) : std::string();
  // A bar without a label is called "Progress".
  if (name.empty()) name = "Progress";
  return name + " " + std::to_string(ProgressPercent(states[index])) + "%";
}

}  // namespace framework::terminal
