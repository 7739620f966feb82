// A dialog drawn as text, worked out from its template alone: the caption on top; group boxes
// as headings with the controls inside them indented; controls whose tops stand level on one
// line, left to right (a row of marks); a static text just above or left of an edit or a
// progress bar as that control's label ("Status: Ready"); static and edit texts as their text,
// a step mark (the template says which edits are) as "[V]" or "[ ]"; a progress bar as a bar with
// its percentage; a push button as "[d] Download", or "(d) Download disabled"; a picture as the
// text lines of its bitmap.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/framework/dialog_template.h"
#include "platform/framework/window_backend.h"

namespace framework::terminal {

// What a control shows now (the framework's); one a control of the template, in template order.
using ControlState = framework::ControlState;

// A push button the user sees (and so a key presses).
bool IsVisibleButton(const ControlTemplate& control);
// The key that presses a button: the first letter of its text, in lower case ('?' for none).
char ButtonKey(const std::wstring& text);
// A button's text as the terminal shows it: without mnemonic markers ("Download").
std::string ButtonName(const std::wstring& text);
// "[d] Download" or "(d) Download disabled".
std::string ButtonText(const std::wstring& text, bool enabled);
// A progress bar's position as a percentage of its range, 0 to 100.
int ProgressPercent(const ControlState& bar);

class PanelLayout {
 public:
  static constexpr int kBarCells = 20;

  explicit PanelLayout(const DialogTemplate& dialog);

  // The panel, each line at most `width` columns; with a last line that tells the keys while
  // the dialog takes them (`live`).
  std::vector<std::string> Render(const std::vector<ControlState>& states, std::size_t width,
                                  bool live) const;

  // The status line: the first visible control of the template's status role; -1 when none.
  int StatusControl() const { return m_status; }
  // Whether control `index` is a step mark, as the template says.
  bool IsMark(int index) const;
  // The marks, left to right ("[VV.....]": a mark's text, '.' for an empty one); "" when the
  // dialog has none.
  std::string CompactMarks(const std::vector<ControlState>& states) const;
  // "Progress 45%": a progress bar's label (or "Progress") and its percentage.
  std::string ProgressLine(int index, const std::vector<ControlState>& states) const;

 private:
  struct Block {
    enum class Kind { Row, Group, Picture } kind = Kind::Row;
    std::vector<int> controls;    // Row: left to right; Group, Picture: the one control
    std::vector<Block> children;  // Group: what is inside it
  };
  struct Line {
    std::size_t indent = 0;
    std::string text;
    DWORD align = SS_LEFT;
  };

  std::vector<Block> Arrange(int container, const std::vector<int>& parent) const;
  void RenderBlocks(const std::vector<Block>& blocks, std::size_t indent,
                    const std::vector<ControlState>& states, std::vector<Line>& out) const;
  std::string ElementText(int index, const std::vector<ControlState>& states) const;

  const DialogTemplate m_dialog;
  std::vector<int> m_labelOf;  // control -> its label's index, -1 for none
  std::vector<Block> m_blocks;
  std::vector<int> m_marks;
  int m_status = -1;
};

}  // namespace framework::terminal
