// DebugListBox: the FTP protocol trace, one line per row, sent lines green and the rest
// blue, the newest line selected.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

namespace talver {

class TraceLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// DebugListBox's lines are this many pixels high; the window shows this many of them at least.
inline constexpr int kLineHeight = 13;
inline constexpr int kTraceLinesShown = 8;

class TraceList : public QListWidget {
  Q_OBJECT

 public:
  explicit TraceList(QWidget* parent = nullptr);
  void AddLine(const QString& line);
};

}  // namespace talver
