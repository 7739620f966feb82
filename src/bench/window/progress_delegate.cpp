/*
 * Paints each progress cell as the style's horizontal progress bar, reading the percent from the
 * model's display value and labelling it "N%" over a fixed 0 to 100 range. A cell without a value
 * gets only its item background and selection.
 */
#include "bench/window/progress_delegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace bench::window {

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant value = index.data(Qt::DisplayRole);
  if (!value.isValid()) {
    // The cell's background and selection alone.
    QStyleOptionViewItem empty = option;
    initStyleOption(&empty, index);
    empty.text.clear();
    QStyle* style = empty.widget != nullptr ? empty.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &empty, painter, empty.widget);
    return;
  }
  QStyleOptionProgressBar bar;
  // Two pixels inset on each side keep neighbouring bars apart.
  bar.rect = option.rect.adjusted(2, 2, -2, -2);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.direction = option.direction;
  bar.fontMetrics = option.fontMetrics;
  bar.palette = option.palette;
  bar.minimum = 0;
  bar.maximum = 100;
  // A value that does not convert gives 0. For example, 37 draws a bar a little over a third full,
  // labelled "37%".
  bar.progress = value.toInt();
  bar.text = QStringLiteral("%1%").arg(bar.progress);
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

}  // namespace bench::window
