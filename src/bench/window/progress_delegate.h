// The progress column drawn as a bar: the cell's percent (the model's display value) in the
// style's own progress bar; an empty cell where there is none.
#pragma once

#include <QStyledItemDelegate>

namespace bench::window {

class ProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace bench::window
